// The browser suite's rig: the built page served from a private static server on 127.0.0.1,
// and Debian's headless Chromium driven through playwright-core.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize} from 'node:path';
import {chromium} from 'playwright-core';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.csv': 'text/csv', '.gift': 'text/plain',
};

export const BrowserPath = process.env.TALVERIN_BROWSER || '/usr/bin/chromium-headless-shell';

// Serves `root` (and `extra`: URL path -> file) on a free port of 127.0.0.1.
export async function servePage(root, extra = {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = extra[path] || join(root, normalize(path === '/' ? '/index.html' : path));
    try {
      const body = await readFile(file);
      response.writeHead(200, {'Content-Type': Types[extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: BrowserPath,
    args: ['--headless=new', '--no-sandbox', '--disable-gpu'],
  });
}

// A fresh page of its own context: the local time of day fixed at `clock` (a Date) when given,
// so that the game's random draw is known.
export async function openPage(browser, url, {clock, viewport = {width: 1280, height: 800}} = {}) {
  const context = await browser.newContext({timezoneId: 'UTC', viewport});
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  if (clock) await page.clock.setFixedTime(clock);
  await page.goto(url);
  await page.waitForFunction(() => window.talverin && document.activeElement?.id === 'gate');
  return page;
}

export async function waitFor(page, test, arg, timeoutMs = 30000, pollingMs = 20) {
  await page.waitForFunction(test, arg, {timeout: timeoutMs, polling: pollingMs});
}
