// Debian's chromium, headless, driven through the DevTools protocol by
// playwright-core (its own browser download is never used): the one found
// on PATH, in a fresh profile, with nothing that reaches the network.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// playwright-core is installed into the build folder, never the sources.
const packages = process.env.QXTRACE_BROWSER_PACKAGES;
if (!packages) throw new Error('QXTRACE_BROWSER_PACKAGES names the folder where playwright-core is installed');
const { chromium } = createRequire(path.join(packages, 'package.json'))('playwright-core');

export function findChromium() {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs Debian\'s chromium)');
}

const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// Returns a browser context in a fresh profile folder, and a function that
// closes it and removes the folder. Options are playwright's context
// options (javaScriptEnabled, viewport, colorScheme...).
export async function openContext(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qxtrace-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: flags,
    // The sandbox needs a user of its own: off only for root, who cannot have it.
    chromiumSandbox: process.getuid() !== 0,
    ...options,
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// Opens `file` in a new page of `context`, recording every console error,
// uncaught exception, dialog and request the page makes; a request for
// anything but the page itself is refused.
export async function openPage(context, file) {
  const url = new URL(`file://${path.resolve(file)}`).href;
  const page = await context.newPage();
  page.setDefaultTimeout(5000);
  const problems = [];
  const requests = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('dialog', async (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    await dialog.dismiss();
  });
  await page.route('**/*', (route) => {
    const requested = route.request().url();
    requests.push(requested);
    return requested === url ? route.continue() : route.abort();
  });
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems, requests, url };
}
