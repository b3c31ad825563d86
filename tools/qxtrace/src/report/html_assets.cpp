/*
 * Holds the stylesheet and the script of the HTML report as raw strings, each followed by a hash
 * string. The script wraps each heading of a data-sortable table in a button, and a click reorders
 * its rows or, in a data-grouped table, whole tbody groups. The two texts depend on each other's
 * names: the script sets the class sort and the attribute aria-sort, from which the style draws
 * the arrows, while the class n both aligns a column to the right and makes its first click sort
 * downwards. A name changed in one text has to change in the other and in the page's markup.
 */
#include "report/html_assets.h"

namespace qxtrace {

// Colours are custom properties, set again for a dark scheme and for
// print; the charts' shapes take them through their classes. A summary
// tile is never narrower than its figure (a busy day passes 10^7 ms).
const char kPageStyle[] = R"css(
:root{color-scheme:light dark;--bg:#f6f6f3;--panel:#fff;--fg:#1b1d21;--muted:#5f6670;--rule:#e3e5e8;
--accent:#2f6bd8;--time:#0f8f80;--error:#d0303d;--warn:#b45309;--track:#eef0f3;--code:#f2f3f5;--hover:#f4f7fc;
--sans:system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Helvetica Neue",Arial,sans-serif;
--mono:ui-monospace,"SF Mono","Cascadia Mono",Menlo,Consolas,"DejaVu Sans Mono","Liberation Mono",monospace}
@media (prefers-color-scheme:dark){:root{--bg:#121418;--panel:#191c21;--fg:#e6e8eb;--muted:#9ba3ae;--rule:#2b3038;
--accent:#6ea4ff;--time:#34cbb5;--error:#ff6b76;--warn:#f0b44c;--track:#22262d;--code:#20242a;--hover:#1f242b}}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.55 var(--sans)}
.page{max-width:1200px;margin:0 auto;padding:28px 32px 64px}
a{color:var(--accent)}
.kicker{margin:0;color:var(--muted);font-size:.75rem;letter-spacing:.08em;text-transform:uppercase;font-weight:600}
h1{margin:.15rem 0 .3rem;font-size:1.7rem;line-height:1.2;letter-spacing:-.015em;font-weight:650;overflow-wrap:anywhere}
.lede{margin:0;color:var(--muted);font-size:1rem}
.lede b{color:var(--fg);font-weight:600}
.inputs{margin:.4rem 0 0;padding:0;list-style:none;color:var(--muted);font-size:.85rem}
.inputs code{color:var(--fg)}
.filters{margin:.5rem 0 0;font-size:.85rem;color:var(--warn)}
nav.sections{position:sticky;top:0;z-index:2;display:flex;flex-wrap:wrap;gap:2px 20px;margin:18px 0 0;padding:10px 0;
background:var(--bg);border-bottom:1px solid var(--rule);font-size:.85rem}
nav.sections a{color:var(--muted);text-decoration:none}
nav.sections a:hover{color:var(--accent)}
section{margin-top:38px;scroll-margin-top:48px}
h2{margin:0;font-size:1.2rem;letter-spacing:-.01em;font-weight:650}
h3{margin:22px 0 0;font-size:.95rem;font-weight:600}
.note{margin:2px 0 12px;color:var(--muted);font-size:.85rem}
.none{color:var(--muted);font-style:italic}
.tiles{display:flex;flex-wrap:wrap;gap:10px;margin:12px 0 0}
.tiles div{flex:1 1 165px;min-width:max-content;background:var(--panel);border:1px solid var(--rule);border-radius:10px;padding:9px 14px 10px}
.tiles dt{color:var(--muted);font-size:.76rem}
.tiles dd{margin:1px 0 0;font-size:1.35rem;font-weight:600;letter-spacing:-.01em;font-variant-numeric:tabular-nums}
.tiles .quiet dd{font-size:1.05rem;font-weight:500;color:var(--muted)}
.tiles .warn dd{color:var(--warn)}
figure{margin:10px 0 14px;padding:14px 16px 10px;background:var(--panel);border:1px solid var(--rule);border-radius:10px;
overflow-x:auto}
figcaption{margin:0 0 8px;color:var(--muted);font-size:.8rem}
svg.chart{display:block;max-width:100%;height:auto}
svg text{fill:var(--fg);font-family:var(--sans);font-size:12px}
svg .axis{fill:var(--muted);font-size:11px}
svg .label{font-weight:600}
svg .rank{fill:var(--muted);font-variant-numeric:tabular-nums}
svg .code{font-family:var(--mono);font-size:11.5px}
svg .value{font-size:11.5px;font-variant-numeric:tabular-nums}
svg .track{fill:var(--track)}
svg .bar,svg .lane,svg .fill{fill:var(--accent)}
svg .bar.time{fill:var(--time)}
svg .bar.error{fill:var(--error)}
svg .grid{stroke:var(--rule)}
svg .baseline,svg .tick{stroke:var(--muted)}
svg rect.bar:hover,svg rect.lane:hover{opacity:.75}
svg.share{margin-right:8px;vertical-align:-1px}
.table{width:fit-content;max-width:100%;overflow-x:auto;background:var(--panel);border:1px solid var(--rule);
border-radius:10px}
.table.wide{width:auto}
table{width:100%;border-collapse:collapse;font-size:.84rem;font-variant-numeric:tabular-nums}
th,td{padding:7px 10px;text-align:left;vertical-align:top;border-bottom:1px solid var(--rule)}
tbody tr:last-child td{border-bottom:0}
th{color:var(--muted);font-size:.74rem;font-weight:600;white-space:nowrap}
th.n,td.n{text-align:right;white-space:nowrap}
td.worse{color:var(--error)}
td.better{color:var(--time)}
tbody tr:hover,table[data-grouped] tbody:hover{background:var(--hover)}
table[data-grouped] tbody tr:hover{background:none}
table[data-grouped] tr:first-child td{border-bottom:0}
table[data-grouped] tbody:last-of-type tr.detail td{border-bottom:0}
tr.detail td{padding-top:0;padding-bottom:10px}
tr.detail .rank{color:var(--muted);font-size:.8rem;margin-right:2px}
tr.detail code{font-size:.82rem}
td.text{min-width:20rem;max-width:42rem}
code,pre{font-family:var(--mono);font-size:.8rem}
td code{overflow-wrap:anywhere}
pre{margin:6px 0 2px;padding:8px 10px;background:var(--code);border-radius:6px;white-space:pre-wrap;overflow-wrap:anywhere;
line-height:1.45}
summary{cursor:pointer}
summary:hover{color:var(--accent)}
details.example>summary{margin-top:3px;color:var(--muted);font-size:.76rem}
button.sort{all:unset;cursor:pointer}
button.sort:hover,th[aria-sort] button.sort{color:var(--fg)}
button.sort:focus-visible{outline:2px solid var(--accent);outline-offset:2px;border-radius:2px}
th[aria-sort=descending] button.sort::after{content:" \2193"}
th[aria-sort=ascending] button.sort::after{content:" \2191"}
footer{margin-top:52px;padding-top:12px;border-top:1px solid var(--rule);color:var(--muted);font-size:.8rem}
@media (max-width:720px){.page{padding:18px 14px 40px}h1{font-size:1.4rem}}
@media print{
:root{--bg:#fff;--panel:#fff;--fg:#000;--muted:#444;--rule:#c8c8c8;--accent:#2455b0;--time:#0b6f63;--error:#b3202c;
--track:#ececec;--code:#f3f3f3;--hover:#fff}
body{font-size:10pt}
.page{max-width:none;padding:0}
nav.sections{display:none}
section{margin-top:16pt}
h2,h3,figcaption{break-after:avoid}
figure,tr{break-inside:avoid}
figure,.table{border:0;padding:0;overflow:visible}
td.text{max-width:none}
a{color:inherit;text-decoration:none}
}
)css";
// Goes with kPageStyle, in the form of a Content-Security-Policy hash source: the algorithm, a
// dash and the digest in base64. Such a hash covers the exact bytes, so even one more space in the
// style calls for a new value here; the line breaks next to the raw string's delimiters count too.
// A browser refuses an inline style that its policy's hashes do not match. A new colour needs a
// value in the default, dark and print blocks alike. The print block has to stay after the dark
// one: both set :root with equal weight, so the later wins when a reader with a dark scheme
// prints.
const char kPageStyleHash[] = "sha256-6ofx4hJ0wJKgtLRrNiv2+f1QVv+evpG3kJeP3VdJ02k=";

// Sorting by a column's heading, where scripts run: numbers from the
// data-v of their cells (largest first on the first click), texts in the
// reader's collation; equal rows keep the report's order. A printed page
// shows every folded text.
const char kPageScript[] = R"js(
(() => {
  'use strict';
  const collator = new Intl.Collator(undefined, {numeric: true, sensitivity: 'base'});
  const keyOf = (row, column) => {
    const cell = row.cells[column];
    if (!cell) return '';
    const value = cell.getAttribute('data-v');
    return value === null ? cell.textContent.trim() : Number(value);
  };
  for (const table of document.querySelectorAll('table[data-sortable]')) {
    const body = table.tBodies[0];
    if (!body || !table.tHead) continue;
    // A grouped table sorts its groups (a row and its detail, in a tbody each) by their first rows.
    const grouped = table.hasAttribute('data-grouped');
    const items = () => Array.from(grouped ? table.tBodies : body.rows);
    const rowOf = (item) => (grouped ? item.rows[0] : item);
    items().forEach((item, index) => item.setAttribute('data-order', String(index)));
    const heads = Array.from(table.tHead.rows[0].cells);
    heads.forEach((head, column) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'sort';
      button.title = 'Sort by this column';
      button.append(...head.childNodes);
      head.append(button);
      button.addEventListener('click', () => {
        const state = head.getAttribute('aria-sort');
        const descending = state === null ? head.classList.contains('n') : state === 'ascending';
        for (const other of heads) other.removeAttribute('aria-sort');
        head.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
        const rows = items();
        rows.sort((a, b) => {
          const x = keyOf(rowOf(a), column);
          const y = keyOf(rowOf(b), column);
          let order = typeof x === 'number' && typeof y === 'number' ? x - y : collator.compare(String(x), String(y));
          if (descending) order = -order;
          return order || Number(a.getAttribute('data-order')) - Number(b.getAttribute('data-order'));
        });
        (grouped ? table : body).append(...rows);
      });
    });
  }
  let opened = [];
  window.addEventListener('beforeprint', () => {
    opened = Array.from(document.querySelectorAll('details:not([open])'));
    for (const details of opened) details.open = true;
  });
  window.addEventListener('afterprint', () => {
    for (const details of opened) details.open = false;
    opened = [];
  });
})();
)js";
// Goes with kPageScript and has to be renewed with each edit of it, as the style's hash does. The
// script numbers the rows in data-order before the first sort and compares those numbers after the
// descending reversal, so ties keep the report's order in both directions: values 5, 12, 5 sort
// downwards to 12, the first 5, the second 5. Two cells compare as numbers only when both have
// data-v; otherwise both compare as text. Before printing, it opens and remembers just the details
// that were closed, so those the reader had opened stay open afterwards.
const char kPageScriptHash[] = "sha256-ly4Op/nlv0blBwV2HPT2dsoxXRXr9hlb80q+8zQeZrk=";

}  // namespace qxtrace
