// The page of qxtrace --html where a person sees it: in Debian's chromium.
// One run of qxtrace writes the JSON report and the page of a fixture; the
// page's tables and chart bars must say what the JSON says, with scripts
// and without, and nothing may reach beyond the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { openContext, openPage } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const program = process.env.QXTRACE_PROGRAM;
const golden = path.join(here, '..', 'golden');
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qxtrace-page-'));

// The thresholds of golden/findings.case, which its trace's findings reach.
const findingThresholds = ['--findings-n-plus-one', '5', '--findings-literal-sql', '6', '--findings-row-by-row', '11',
  '--findings-commit-per-change', '4', '--findings-churn', '4', '--findings-churn-requests', '2',
  '--findings-repeated-error', '3'];

// The module's own trace, one whose texts try to be markup, and one with
// a finding of each kind.
const fixtures = {
  module: [path.join(golden, 'module_session.trace')],
  hostile: [path.join(here, 'hostile.trace'), '--top', '3'],
  findings: [path.join(golden, 'findings.trace'), ...findingThresholds],
};

function makePage(name) {
  const [trace, ...options] = fixtures[name];
  const page = path.join(folder, `${name}.html`);
  const json = execFileSync(program, ['--json', '--html', page, ...options, trace], { encoding: 'utf8' });
  return { page, report: JSON.parse(json), html: fs.readFileSync(page, 'utf8') };
}
const made = { module: makePage('module'), hostile: makePage('hostile'), findings: makePage('findings') };

// The page of diff, for the golden pair, and for a session and its fix
// whose findings went away and appeared.
function makeDiffPage(name, args) {
  const page = path.join(folder, `${name}.html`);
  const json = execFileSync(program, ['diff', '--json', '--html', page, ...args], { cwd: golden, encoding: 'utf8' });
  return { page, report: JSON.parse(json), html: fs.readFileSync(page, 'utf8') };
}
made.diff = makeDiffPage('diff', ['diff/before.trace', 'diff/after.trace']);
made.findingsDiff = makeDiffPage('findings-diff', [...findingThresholds, 'findings.trace', 'diff/fixed.trace']);

// A trace text as the page shows it: CR LF is a line end, other control
// characters are U+FFFD.
const shown = (text) => text.replace(/\r\n/g, '\n').replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, '\ufffd');
const micros = (ms) => Math.round(ms * 1000);
const millisText = (ms) => (micros(ms) / 1000).toFixed(3);
const plain = (text) => text.replace(/\u202f/g, '').trim();

// ---- What the page shows, read from its DOM

function readPage() {
  const cells = (row) => Array.from(row.cells).map((cell) => ({ text: cell.textContent, v: cell.getAttribute('data-v') }));
  const table = (id) => {
    const element = document.getElementById(id);
    if (!element) return null;
    const grouped = element.hasAttribute('data-grouped');
    return Array.from(grouped ? element.tBodies : element.tBodies[0].rows).map((item) => {
      const row = grouped ? item.rows[0] : item;
      const detail = grouped ? item.rows[1] : row;
      // The statement's (or error's) text: in its own cell, or in the detail under the row.
      const text = grouped ? detail.cells[0] : detail.querySelector('td.text');
      const code = text && (text.querySelector('details.fold pre code') || text.querySelector('code'));
      const example = text && text.querySelector('details.example pre');
      return { cells: cells(row), code: code && code.textContent, example: example && example.textContent };
    });
  };
  const bars = (selector) => Array.from(document.querySelectorAll(selector)).map((rect) => {
    const box = rect.getBoundingClientRect();
    return { v: Number(rect.getAttribute('data-v')), width: box.width, height: box.height,
      le: rect.getAttribute('data-le'), opacity: Number(rect.getAttribute('fill-opacity')) };
  });
  const tiles = {};
  for (const tile of document.querySelectorAll('.tiles [data-key]')) {
    tiles[tile.getAttribute('data-key')] = Number(tile.querySelector('dd').getAttribute('data-v'));
  }
  return {
    tiles,
    findings: table('findings-table'),
    statements: table('statements-table'),
    commands: table('commands-table'),
    errors: table('errors-table'),
    connections: table('connections-table'),
    slowest: table('slowest-table'),
    histogram: table('histogram-table'),
    statementBars: bars('#chart-statements rect.bar'),
    latencyBars: bars('#chart-latency rect.bar'),
    courseRequests: bars('#chart-course rect.bar:not(.time):not(.error)'),
    courseMicros: bars('#chart-course rect.bar.time'),
    lanes: Array.from(document.querySelectorAll('#chart-lanes g.lane-row')).map((lane) => ({
      address: lane.getAttribute('data-address'),
      requests: Number(lane.getAttribute('data-requests')),
      label: lane.querySelector('text').textContent,
      cells: Array.from(lane.querySelectorAll('rect.lane')).map((rect) => ({
        v: Number(rect.getAttribute('data-v')), opacity: Number(rect.getAttribute('fill-opacity')) })),
    })),
    sortButtons: document.querySelectorAll('button.sort').length,
  };
}

// A number cell: its exact value and the text a reader sees.
function expectNumber(cell, value, text, where) {
  assert.equal(cell.v, String(value), `${where}: data-v`);
  assert.equal(plain(cell.text).replace(/%.*/, '%'), text, `${where}: text`);
}

// Bars in proportion to their values: each one's size over the largest's
// is its value over the largest value.
function expectProportional(bars, size, where) {
  const largest = bars.reduce((best, bar) => (bar.v > best.v ? bar : best), bars[0]);
  for (const [i, bar] of bars.entries()) {
    const expected = largest.v === 0 ? 0 : (largest[size] * bar.v) / largest.v;
    assert.ok(Math.abs(bar[size] - expected) <= 0.05, `${where} ${i}: ${size} ${bar[size]}, expected ${expected}`);
  }
}

// The rows of a table of findings against the JSON's list: rank, kind,
// count, time, line, connection, statement, advice.
function expectFindings(rows, findings, what) {
  assert.equal(rows.length, findings.length, `${what}s`);
  for (const [i, f] of findings.entries()) {
    const row = rows[i];
    const where = `${what} ${i + 1}`;
    expectNumber(row.cells[0], i + 1, String(i + 1), where);
    assert.equal(row.cells[1].text, f.kind, `${where} kind`);
    expectNumber(row.cells[2], f.count, String(f.count), `${where} count`);
    expectNumber(row.cells[3], micros(f.total_ms), millisText(f.total_ms), `${where} time`);
    assert.equal(row.cells[4].v, String(f.line), `${where} line`);
    assert.equal(plain(row.cells[5].text), f.connection === null ? '-' : f.connection, `${where} connection`);
    assert.equal(f.statement === null ? plain(row.cells[6].text) : row.code, f.statement === null ? '-' : shown(f.statement),
      `${where} statement`);
    assert.equal(row.cells[7].text, f.advice, `${where} advice`);
  }
}

function expectMatchesJson(shownPage, report) {
  const s = report.summary;
  for (const key of ['files', 'lines', 'requests', 'connections', 'errors', 'unparsed_lines', 'unattributed_timings',
    'invalid_bytes']) {
    assert.equal(shownPage.tiles[key], s[key], `summary ${key}`);
  }
  assert.equal(shownPage.tiles.total_ms, micros(s.total_ms), 'summary total_ms');

  expectFindings(shownPage.findings || [], report.findings, 'finding');

  assert.equal(shownPage.statements.length, report.statements.length, 'statements');
  for (const [i, st] of report.statements.entries()) {
    const row = shownPage.statements[i];
    const where = `statement ${i + 1}`;
    expectNumber(row.cells[0], i + 1, String(i + 1), where);
    expectNumber(row.cells[1], micros(st.total_ms), millisText(st.total_ms), `${where} total`);
    const whole = micros(s.total_ms);
    const tenths = Math.floor((micros(st.total_ms) * 1000 + Math.floor(whole / 2)) / whole);
    const share = whole === 0 ? '-' : `${Math.floor(tenths / 10)}.${tenths % 10}%`;
    assert.equal(plain(row.cells[2].text), share, `${where} share`);
    expectNumber(row.cells[3], st.count, String(st.count), `${where} runs`);
    expectNumber(row.cells[4], st.executions, String(st.executions), `${where} executions`);
    expectNumber(row.cells[5], micros(st.mean_ms), millisText(st.mean_ms), `${where} mean of a run`);
    const perExecution = Math.floor((micros(st.total_ms) * 2 + st.executions) / (2 * st.executions));
    expectNumber(row.cells[6], perExecution, millisText(perExecution / 1000), `${where} mean of an execution`);
    const times = ['p50_ms', 'p95_ms', 'p99_ms', 'max_ms'];
    for (const [j, key] of times.entries()) expectNumber(row.cells[7 + j], micros(st[key]), millisText(st[key]), `${where} ${key}`);
    expectNumber(row.cells[11], st.rows, String(st.rows), `${where} rows`);
    expectNumber(row.cells[12], st.affected, String(st.affected), `${where} affected`);
    expectNumber(row.cells[13], st.errors, String(st.errors), `${where} errors`);
    assert.equal(row.code, shown(st.fingerprint), `${where} fingerprint`);
    assert.equal(row.example, shown(st.example), `${where} example`);
  }

  assert.equal(shownPage.commands.length, report.commands.length, 'commands');
  for (const [i, c] of report.commands.entries()) {
    const row = shownPage.commands[i];
    assert.equal(row.cells[0].text, c.title, `command ${i}`);
    expectNumber(row.cells[1], c.count, String(c.count), `command ${c.title} count`);
    expectNumber(row.cells[2], micros(c.total_ms), millisText(c.total_ms), `command ${c.title} total`);
    expectNumber(row.cells[4], micros(c.max_ms), millisText(c.max_ms), `command ${c.title} max`);
  }

  assert.equal((shownPage.errors || []).length, report.errors.length, 'error groups');
  for (const [i, e] of report.errors.entries()) {
    const row = shownPage.errors[i];
    expectNumber(row.cells[0], e.count, String(e.count), `error ${i} count`);
    expectNumber(row.cells[1], e.code, String(e.code), `error ${i} code`);
    assert.equal(plain(row.cells[2].text), e.dbms_code === null ? '-' : String(e.dbms_code), `error ${i} DBMS code`);
    assert.equal(row.code, shown(e.text), `error ${i} text`);
  }

  assert.equal(shownPage.connections.length, report.connections.length, 'connections');
  for (const [i, c] of report.connections.entries()) {
    const row = shownPage.connections[i];
    assert.equal(row.cells[0].text, c.address, `connection ${i} address`);
    assert.equal(row.cells[1].text, shown(c.dbms), `connection ${i} DBMS`);
    expectNumber(row.cells[2], c.requests, String(c.requests), `connection ${i} requests`);
    expectNumber(row.cells[3], micros(c.total_ms), millisText(c.total_ms), `connection ${i} total`);
  }

  assert.equal(shownPage.slowest.length, report.slowest.length, 'slowest');
  for (const [i, r] of report.slowest.entries()) {
    const row = shownPage.slowest[i];
    expectNumber(row.cells[1], micros(r.ms), millisText(r.ms), `slowest ${i} ms`);
    assert.equal(row.cells[2].v, String(r.line), `slowest ${i} line`);
    assert.equal(row.cells[3].text, r.address, `slowest ${i} address`);
    assert.equal(row.cells[4].text, r.title, `slowest ${i} title`);
    assert.equal(r.statement === null ? row.cells[5].text : row.code, r.statement === null ? '-' : shown(r.statement),
      `slowest ${i} statement`);
  }

  assert.equal(shownPage.histogram.length, report.histogram.length, 'histogram buckets');
  for (const [i, b] of report.histogram.entries()) {
    expectNumber(shownPage.histogram[i].cells[0], micros(b.le_ms), millisText(b.le_ms), `bucket ${i} bound`);
    expectNumber(shownPage.histogram[i].cells[1], b.count, String(b.count), `bucket ${i} count`);
  }

  // The charts: the top statements' total time, the histogram, the input by position, the lanes.
  const top = report.statements.slice(0, 20);
  assert.deepEqual(shownPage.statementBars.map((bar) => bar.v), top.map((st) => micros(st.total_ms)), 'statement bars');
  expectProportional(shownPage.statementBars, 'width', 'statement bar');
  assert.deepEqual(shownPage.latencyBars.map((bar) => [bar.v, Number(bar.le)]),
    report.histogram.map((b) => [b.count, micros(b.le_ms)]), 'histogram bars');
  expectProportional(shownPage.latencyBars, 'height', 'histogram bar');
  const sum = (bars) => bars.reduce((total, bar) => total + bar.v, 0);
  assert.equal(sum(shownPage.courseRequests), s.requests, 'requests along the input');
  assert.equal(sum(shownPage.courseMicros), micros(s.total_ms), 'driver time along the input');
  expectProportional(shownPage.courseRequests, 'height', 'requests slice');
  expectProportional(shownPage.courseMicros, 'height', 'driver time slice');
  const byStart = (a, b) => a.address.localeCompare(b.address) || a.requests - b.requests;
  assert.deepEqual(shownPage.lanes.map((lane) => ({ address: lane.address, requests: lane.requests })).sort(byStart),
    report.connections.map((c) => ({ address: c.address, requests: c.requests })).sort(byStart), 'lanes');
  const busiest = Math.max(...shownPage.lanes.flatMap((lane) => lane.cells.map((cell) => cell.v)));
  for (const lane of shownPage.lanes) {
    assert.equal(lane.label, lane.address, 'lane label');
    assert.equal(sum(lane.cells), lane.requests, `lane ${lane.address}: its requests along the input`);
    for (const cell of lane.cells) {
      assert.ok(Math.abs(cell.opacity - (0.2 + (0.8 * cell.v) / busiest)) <= 0.006, `lane ${lane.address} shade`);
    }
  }
}

// ---- The tests

test('the page holds no reference to anything outside it', () => {
  for (const { html } of Object.values(made)) {
    // Markup, not trace text: trace texts are escaped, so their "<" never starts a tag.
    const tags = html.match(/<[a-zA-Z][^>]*>/g);
    for (const tag of tags) {
      assert.doesNotMatch(tag, /\s(src|srcset|action|formaction|poster|data|xlink:href|background)\s*=/i, tag);
      const href = tag.match(/\shref\s*=\s*"([^"]*)"/i);
      if (href) assert.match(href[1], /^#[\w-]+$/, tag);
      assert.doesNotMatch(tag, /^<(link|iframe|object|embed|img|base|meta http-equiv="refresh")\b/i, tag);
    }
    const style = html.match(/<style>([\s\S]*?)<\/style>/)[1];
    assert.doesNotMatch(style, /url\(|@import|@font-face/i);
    assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'none';/);
  }
});

test('with scripts, the tables and charts say what the JSON report says', async () => {
  const { context, close } = await openContext({ viewport: { width: 1280, height: 900 } });
  try {
    for (const name of ['module', 'hostile', 'findings']) {
      const { page: file, report } = made[name];
      const { page, problems, requests, url } = await openPage(context, file);
      expectMatchesJson(await page.evaluate(readPage), report);
      assert.deepEqual(problems, [], `${name}: console errors`);
      assert.deepEqual(requests, [url], `${name}: the page's only request is for itself`);
      await page.close();
    }
  } finally {
    await close();
  }
});

test('without scripts, the page reads in the report\'s order', async () => {
  const { context, close } = await openContext({ javaScriptEnabled: false });
  try {
    const { page, problems } = await openPage(context, made.module.page);
    const shownPage = await page.evaluate(readPage);
    expectMatchesJson(shownPage, made.module.report);
    assert.equal(shownPage.sortButtons, 0, 'no sort buttons that would do nothing');
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('trace texts that look like markup stay text', async () => {
  const { context, close } = await openContext();
  try {
    const { page, problems, requests, url } = await openPage(context, made.hostile.page);
    const found = await page.evaluate(() => ({
      pwned: window.pwned,
      scripts: document.scripts.length,
      elements: document.querySelectorAll('img, iframe, link, textarea, body style, [onerror], [onmouseover]').length,
      hidden: getComputedStyle(document.body).display,
      text: document.body.textContent,
    }));
    assert.equal(found.pwned, undefined);
    assert.equal(found.scripts, 1, 'the page\'s own script alone');
    assert.equal(found.elements, 0, 'no element made of a trace text');
    assert.equal(found.hidden, 'block');
    for (const piece of ['</script><script>window.pwned=2</script>', '<img src=x onerror="window.pwned=1">',
      '<iframe src="http://example.invalid/"></iframe> & "quotes" \'too\' ]]> <!--', '</textarea><style>']) {
      assert.ok(found.text.includes(piece), `shown as text: ${piece}`);
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(requests, [url]);
  } finally {
    await close();
  }
});

test('tables sort by any column, and back', async () => {
  const { context, close } = await openContext();
  try {
    const { page, problems } = await openPage(context, made.module.page);
    const column = async (table, index) => page.evaluate(([id, i]) => {
      const element = document.getElementById(id);
      const rows = element.hasAttribute('data-grouped') ? Array.from(element.tBodies, (b) => b.rows[0]) : Array.from(element.tBodies[0].rows);
      return rows.map((row) => row.cells[i].getAttribute('data-v') ?? row.cells[i].textContent);
    }, [table, index]);
    const sortState = async (table, index) => page.evaluate(([id, i]) => document.getElementById(id).tHead.rows[0].cells[i].getAttribute('aria-sort'), [table, index]);
    const click = (table, index) => page.click(`#${table} thead th:nth-child(${index + 1}) button.sort`);
    const ordered = (values, compare) => values.every((value, i) => i === 0 || compare(values[i - 1], value) <= 0);
    const numbers = (a, b) => Number(a) - Number(b);
    const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

    // Statements (a row and its text sort together) by calls: most first, then fewest first.
    const texts = await page.evaluate(() => Object.fromEntries(Array.from(document.getElementById('statements-table').tBodies,
      (b) => [b.rows[0].cells[0].getAttribute('data-v'), b.rows[1].textContent])));
    await click('statements-table', 3);
    assert.equal(await sortState('statements-table', 3), 'descending');
    assert.ok(ordered(await column('statements-table', 3), (a, b) => numbers(b, a)));
    await click('statements-table', 3);
    assert.equal(await sortState('statements-table', 3), 'ascending');
    assert.ok(ordered(await column('statements-table', 3), numbers));
    const after = await page.evaluate(() => Array.from(document.getElementById('statements-table').tBodies,
      (b) => [b.rows[0].cells[0].getAttribute('data-v'), b.rows[1].textContent]));
    for (const [rank, text] of after) assert.equal(text, texts[rank], `statement ${rank} kept its text`);

    // Commands by title, A to Z; connections by address; slowest by line.
    await click('commands-table', 0);
    assert.ok(ordered(await column('commands-table', 0), (a, b) => collator.compare(a, b)));
    await click('connections-table', 0);
    assert.ok(ordered(await column('connections-table', 0), (a, b) => collator.compare(a, b)));
    await click('slowest-table', 2);
    assert.ok(ordered(await column('slowest-table', 2), (a, b) => numbers(b, a)));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('light and dark schemes, and print', async () => {
  const { context, close } = await openContext();
  try {
    const { page, problems } = await openPage(context, made.module.page);
    const luminance = async () => page.evaluate(() => {
      const channels = (colour) => colour.match(/[\d.]+/g).slice(0, 3).map(Number);
      const of = (colour) => channels(colour).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0) / 255;
      const body = getComputedStyle(document.body);
      const bar = getComputedStyle(document.querySelector('#chart-statements rect.bar'));
      return { background: of(body.backgroundColor), text: of(body.color), bar: bar.fill,
        nav: getComputedStyle(document.querySelector('nav')).display };
    });
    await page.emulateMedia({ media: 'screen', colorScheme: 'light' });
    const light = await luminance();
    assert.ok(light.background > 0.9 && light.text < 0.2, JSON.stringify(light));
    await page.emulateMedia({ media: 'screen', colorScheme: 'dark' });
    const dark = await luminance();
    assert.ok(dark.background < 0.15 && dark.text > 0.8, JSON.stringify(dark));
    assert.notEqual(dark.bar, light.bar, 'the charts take the scheme\'s colours');
    await page.emulateMedia({ media: 'print', colorScheme: 'dark' });
    const printed = await luminance();
    assert.ok(printed.background > 0.99 && printed.text < 0.05, JSON.stringify(printed));
    assert.equal(printed.nav, 'none');
    assert.ok((await page.pdf()).length > 1000, 'prints');
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the page of diff says what its JSON says', async () => {
  const { context, close } = await openContext();
  try {
    const { page, problems, requests, url } = await openPage(context, made.diff.page);
    const { report } = made.diff;
    const shownPage = await page.evaluate(() => {
      const rows = (id) => Array.from(document.querySelectorAll(`#${id} tbody tr`), (row) =>
        Array.from(row.cells, (cell) => cell.getAttribute('data-v') ?? cell.textContent));
      return {
        summary: rows('summary-table'),
        rankings: Object.fromEntries(['total_ms', 'mean_ms', 'count', 'rows'].map((key) => [key, rows(`change-${key}-table`)])),
        added: rows('new-table'),
        vanished: rows('vanished-table'),
        bars: Array.from(document.querySelectorAll('#chart-changes rect.bar'), (rect) => ({
          v: Number(rect.getAttribute('data-v')), width: rect.getBoundingClientRect().width,
          slower: rect.classList.contains('error') })),
      };
    });
    const driverTime = shownPage.summary.find((row) => row[0] === 'Driver time (ms)');
    assert.deepEqual(driverTime.slice(1, 4), [micros(report.before.total_ms), micros(report.after.total_ms),
      micros(report.after.total_ms) - micros(report.before.total_ms)].map(String));
    for (const [key, changes] of Object.entries(report.changes)) {
      const duration = key.endsWith('_ms');
      const value = (figures) => String(duration ? micros(figures[key]) : figures[key]);
      assert.deepEqual(shownPage.rankings[key].map((row) => [row[1], row[2], row[3], row[5]]),
        changes.map((c) => [value(c.before), value(c.after), String(duration ? micros(c.change) : c.change), c.fingerprint]), key);
    }
    assert.deepEqual(shownPage.added.map((row) => row[5].split('Example')[0]), report.new.map((s) => s.fingerprint));
    assert.deepEqual(shownPage.vanished.map((row) => row[1]), report.vanished.map((s) => String(micros(s.total_ms))));
    assert.deepEqual(shownPage.bars.map((bar) => bar.v), report.changes.total_ms.map((c) => micros(c.change)));
    for (const bar of shownPage.bars) assert.equal(bar.slower, bar.v > 0, 'a slowdown is drawn as one');
    expectProportional(shownPage.bars.map((bar) => ({ ...bar, v: Math.abs(bar.v) })), 'width', 'change bar');
    assert.deepEqual(problems, []);
    assert.deepEqual(requests, [url]);
  } finally {
    await close();
  }
});

// ---- Small traces made here: one connection, a long text, a few KiB

const crlf = (lines) => lines.map((line) => `${line}\r\n`).join('');
const longSelect = (table) => `SELECT ${Array.from({ length: 30 }, (_, i) => `COLUMN_NUMBER_${i}`).join(', ')} FROM ${table} WHERE ID = 1`;
function smallTrace(name, { selectMs, updateMs }) {
  const a = '(4a10c0): ';
  const lines = [`${a}CONNECT TO TRACE ODBC: (0.100 MilliSeconds)`, `${a}PREPARE:`,
    `${a}${longSelect('ORDERS_OF_ALL_THE_CUSTOMERS_OF_THE_YEAR')} (${selectMs} MilliSeconds)`];
  for (let row = 0; row < 40; row += 1) lines.push(`${a}FETCH NEXT: (0.010 MilliSeconds)`, `${a}\tID=${row}\tNAME=N${row}`);
  lines.push(`${a}PREPARE:`, `${a}UPDATE A_TABLE_WITH_A_NAME_LONG_ENOUGH_TO_FILL_ITS_COLUMN SET A = 1 (${updateMs} MilliSeconds)`,
    `${a}`, ' Error -1  : not connected');
  const file = path.join(folder, name);
  fs.writeFileSync(file, crlf(lines));
  return file;
}

// The boxes a person sees, in page pixels.
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('a small trace: its counts in the right words, wide slices along it, a rank beside its folded text', async () => {
  const trace = smallTrace('small.trace', { selectMs: '2.000', updateMs: '1.000' });
  const file = path.join(folder, 'small.html');
  execFileSync(program, ['--html', file, '--top', '1', trace]);
  const { context, close } = await openContext({ viewport: { width: 1280, height: 900 } });
  try {
    for (const [page, size] of [[file, fs.statSync(trace).size],
      [made.module.page, fs.statSync(fixtures.module[0]).size]]) {
      const { page: shown, problems } = await openPage(context, page);
      const found = await shown.evaluate(() => {
        const box = (element) => element && element.getBoundingClientRect().toJSON();
        const folded = document.querySelector('#statements-table details.fold > summary');
        return {
          text: document.body.textContent,
          slices: Array.from(document.querySelectorAll('#chart-course rect.bar:not(.time):not(.error)'), (r) => Number(r.getAttribute('data-v'))),
          rank: box(folded && folded.querySelector('.rank')),
          code: box(folded && folded.querySelector('code')),
        };
      });
      // "1 connection", never "1 connections", in the text and in the charts' titles.
      assert.doesNotMatch(found.text, /(^|[^\d\u202f.])1 (connections|statements|requests|runs|executions|errors|even slices)\b/);
      // Slices of at least 1 KiB, most of them with a request: no sparse barcode.
      assert.ok(found.slices.length >= 1 && found.slices.length <= Math.ceil(size / 1024), `${found.slices.length} slices of ${size} bytes`);
      assert.ok(found.slices.filter((v) => v > 0).length * 4 >= found.slices.length * 3, `slices ${found.slices}`);
      if (page === file) {
        assert.match(found.text, /1 connection;/);
        // The folded statement's rank on the line of its text's start.
        assert.ok(found.rank && found.code, 'a folded statement with its rank');
        assert.ok(Math.abs(found.rank.top - found.code.top) < found.code.height / 2, JSON.stringify(found));
        assert.ok(found.rank.right <= found.code.left, JSON.stringify(found));
      }
      assert.deepEqual(problems, []);
      await shown.close();
    }
  } finally {
    await close();
  }
});

test('in the diff\'s chart, no value covers a name or a bar', async () => {
  // The largest change a speed-up of a long statement, then a slowdown of one.
  const before = smallTrace('before.trace', { selectMs: '900.000', updateMs: '1.000' });
  const after = smallTrace('after.trace', { selectMs: '1.000', updateMs: '600.000' });
  const file = path.join(folder, 'long-diff.html');
  execFileSync(program, ['diff', '--html', file, before, after]);
  const { context, close } = await openContext({ viewport: { width: 1280, height: 900 } });
  try {
    const { page, problems } = await openPage(context, file);
    const chart = await page.evaluate(() => {
      const svg = document.getElementById('chart-changes');
      const box = (element) => element.getBoundingClientRect().toJSON();
      return {
        svg: box(svg),
        names: Array.from(svg.querySelectorAll('text.code'), box),
        values: Array.from(svg.querySelectorAll('text.value'), box),
        bars: Array.from(svg.querySelectorAll('rect.bar'), box),
      };
    });
    assert.equal(chart.values.length, 2);
    for (const [i, value] of chart.values.entries()) {
      for (const name of chart.names) assert.ok(!overlap(value, name), `value ${i} over a name: ${JSON.stringify([value, name])}`);
      for (const bar of chart.bars) assert.ok(!overlap(value, bar), `value ${i} over a bar: ${JSON.stringify([value, bar])}`);
      assert.ok(value.left >= chart.svg.left && value.right <= chart.svg.right, `value ${i} inside the chart`);
    }
    for (const name of chart.names) for (const bar of chart.bars) assert.ok(!overlap(name, bar), 'a name over a bar');
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the findings of diff that appeared and went away say what its JSON says', async () => {
  const { context, close } = await openContext();
  try {
    const { page, problems } = await openPage(context, made.findingsDiff.page);
    const { report } = made.findingsDiff;
    assert.ok(report.findings.appeared.length > 0 && report.findings.went_away.length > 0);
    const shownPage = await page.evaluate(() => {
      const rows = (id) => {
        const element = document.getElementById(id);
        return element ? Array.from(element.tBodies[0].rows, (row) => {
          const text = row.querySelector('td.text');
          const code = text && (text.querySelector('details.fold pre code') || text.querySelector('code'));
          return { cells: Array.from(row.cells, (cell) => ({ text: cell.textContent, v: cell.getAttribute('data-v') })),
            code: code && code.textContent };
        }) : [];
      };
      return { appeared: rows('appeared-table'), wentAway: rows('went-away-table') };
    });
    expectFindings(shownPage.appeared, report.findings.appeared, 'appeared');
    expectFindings(shownPage.wentAway, report.findings.went_away, 'went away');
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// A busy day's driver time, 12,345,678.126 ms, in a tile of the summary.
function busyTrace() {
  const a = '(4a10c0): ';
  const file = path.join(folder, 'busy.trace');
  fs.writeFileSync(file, crlf([`${a}CONNECT TO TRACE ODBC: (0.100 MilliSeconds)`, `${a}PREPARE:`,
    `${a}SELECT A FROM T (12345678.026 MilliSeconds)`]));
  return file;
}

test('every figure of the summary stands whole in its tile, at a desktop\'s width and a phone\'s', async () => {
  const page = path.join(folder, 'busy.html');
  execFileSync(program, ['--html', page, busyTrace()]);
  for (const width of [1280, 390]) {
    const { context, close } = await openContext({ viewport: { width, height: 900 } });
    try {
      const { page: shown, problems } = await openPage(context, page);
      const tiles = await shown.evaluate(() => Array.from(document.querySelectorAll('.tiles [data-key]'), (tile) => {
        const figure = document.createRange();
        figure.selectNodeContents(tile.querySelector('dd'));
        const inner = tile.getBoundingClientRect();
        const style = getComputedStyle(tile);
        return { key: tile.getAttribute('data-key'), text: tile.querySelector('dd').textContent,
          figure: figure.getBoundingClientRect().toJSON(),
          left: inner.left + parseFloat(style.paddingLeft), right: inner.right - parseFloat(style.paddingRight),
          page: document.documentElement.clientWidth };
      }));
      const time = tiles.find((tile) => tile.key === 'total_ms');
      assert.equal(time.text, '12\u202f345\u202f678.126');
      // Its one slice is the whole input, not wider.
      const size = fs.statSync(path.join(folder, 'busy.trace')).size;
      assert.match(await shown.evaluate(() => document.body.textContent),
        new RegExp(`its ${size} B are cut into 1 even slice of ${size} B each`));
      for (const tile of tiles) {
        assert.ok(tile.figure.left >= tile.left - 0.5 && tile.figure.right <= tile.right + 0.5,
          `${width} px: ${tile.key} ${tile.text} runs out of its tile: ${JSON.stringify(tile)}`);
        assert.ok(tile.right <= tile.page, `${width} px: ${tile.key} runs off the page`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  }
});

test('the chart along the input ends at its last tick, and the share\'s heading stands over its number', async () => {
  const { context, close } = await openContext({ viewport: { width: 1280, height: 900 } });
  try {
    // 6,177 bytes in slices of 1 KiB: the last slice holds 33 bytes.
    const { page, problems } = await openPage(context, made.module.page);
    const found = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect().toJSON();
      const text = (element) => {
        const range = document.createRange();
        range.selectNodeContents(element);
        return range.getBoundingClientRect().toJSON();
      };
      const chart = document.getElementById('chart-course');
      const ticks = Array.from(chart.querySelectorAll('line.tick'), box);
      const labels = Array.from(chart.querySelectorAll('text.axis'), (label) => label.textContent);
      const heading = document.querySelector('#statements-table thead th:nth-child(3)');
      const share = document.querySelector('#statements-table tbody td:nth-child(3)');
      return {
        track: box(chart.querySelector('rect.track')),
        bars: Array.from(chart.querySelectorAll('rect.bar:not(.time):not(.error)'), box),
        lastTick: ticks[ticks.length - 1],
        lastLabel: labels[labels.length - 1],
        heading: { name: heading.textContent, text: text(heading) },
        number: text(share.lastChild),
        bar: box(share.querySelector('svg')),
      };
    });
    const { track, bars, lastTick, heading, number, bar } = found;
    assert.equal(found.lastLabel, '6.03 KiB');
    assert.ok(Math.abs(lastTick.left - track.right) <= 1, `the last tick at the plot's end: ${JSON.stringify([lastTick, track])}`);
    const last = bars[bars.length - 1];
    assert.ok(last.right >= track.right - 1.5 && last.right <= track.right + 0.5,
      `the last slice ends where the input does: ${JSON.stringify([last, track])}`);
    for (let i = 1; i < bars.length; i += 1) assert.ok(bars[i].left >= bars[i - 1].right - 0.5, 'slices in order, apart');
    assert.equal(heading.name.trim(), '%');
    assert.ok(heading.text.left >= number.left && heading.text.right <= number.right + 0.5,
      `the heading over the number: ${JSON.stringify([heading.text, number])}`);
    assert.ok(heading.text.left >= bar.right, `the heading not over the bar: ${JSON.stringify([heading.text, bar])}`);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a file name with a TAB or a line break is one line on the page', async () => {
  const names = ['tab\there.trace', 'line\nbreak.trace'];
  const files = names.map((name) => {
    const file = path.join(folder, name);
    fs.copyFileSync(fixtures.module[0], file);
    return file;
  });
  const page = path.join(folder, 'names.html');
  execFileSync(program, ['--html', page, ...names], { cwd: folder });
  const { context, close } = await openContext();
  try {
    const { page: shown, problems } = await openPage(context, page);
    const found = await shown.evaluate(() => ({
      title: document.title,
      inputs: Array.from(document.querySelectorAll('.inputs code'), (code) => code.textContent),
      places: Array.from(document.querySelectorAll('#connections-table tbody td:last-child'), (cell) => cell.textContent),
    }));
    assert.deepEqual(found.inputs, ['tab\ufffdhere.trace', 'line\ufffdbreak.trace']);
    assert.equal(found.title, 'qxtrace: tab\ufffdhere.trace, line\ufffdbreak.trace');
    assert.ok(found.places.length > 0);
    for (const place of found.places) assert.match(place, /^(tab\ufffdhere|line\ufffdbreak)\.trace:\d+$/);
    assert.deepEqual(problems, []);
  } finally {
    await close();
    for (const file of files) fs.rmSync(file);
  }
});

test.after(() => fs.rmSync(folder, { recursive: true, force: true }));
