// Writes a screenshot of the page of a trace, as a reader at a desktop
// browser's width sees it (the picture in the docs):
//   node screenshot.mjs TRACE OUT.png [HEIGHT] [light|dark]
// HEIGHT cuts the picture to the top of the page (default: all of it).
// Environment as for the browser test: QXTRACE_PROGRAM, QXTRACE_BROWSER_PACKAGES.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { openContext, openPage } from './browser.mjs';

const [trace, out, height, scheme = 'light'] = process.argv.slice(2);
if (!trace || !out) {
  console.error('usage: node screenshot.mjs TRACE OUT.png [HEIGHT] [light|dark]');
  process.exit(2);
}
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qxtrace-shot-'));
const page = path.join(folder, 'page.html');
// Run where the trace is, so the page names it as a reader would.
execFileSync(path.resolve(process.env.QXTRACE_PROGRAM), ['--html', page, path.basename(trace)],
  { cwd: path.dirname(path.resolve(trace)), stdio: ['ignore', 'ignore', 'inherit'] });
const { context, close } = await openContext({ viewport: { width: 1280, height: 900 }, colorScheme: scheme });
try {
  const opened = await openPage(context, page);
  const full = await opened.page.evaluate(() => document.documentElement.scrollHeight);
  const clip = { x: 0, y: 0, width: 1280, height: height ? Math.min(Number(height), full) : full };
  await opened.page.screenshot({ path: out, clip, fullPage: true });
  if (opened.problems.length > 0) throw new Error(opened.problems.join('\n'));
} finally {
  await close();
  fs.rmSync(folder, { recursive: true, force: true });
}
