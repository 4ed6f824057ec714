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

// A throttled page's timers fire no sooner than this: a hidden tab's fire once a second, once a
// minute after five minutes; longer than the tone queue holds music (some 8 s of a tune).
const ThrottledTimerMs = 10000;

// A hidden tab's timers fire no sooner than this.
const HiddenTimerMs = 1000;

// A fresh page of its own context: the local time of day fixed at `clock` (a Date) when given,
// so that the game's random draw is known; `throttled`: the page's timers fire late, as a hidden
// tab's do (headless Chromium never hides a tab); `hidden`: the page is told it is hidden, and its
// timers are held to a second, as a hidden tab's are.
// `touch`: a phone's screen, touched, not clicked.
export async function openPage(browser, url,
                               {clock, throttled = false, viewport = {width: 1280, height: 800},
                                touch = false, hidden = false} = {}) {
  const context = await browser.newContext({timezoneId: 'UTC', viewport, hasTouch: touch,
                                            isMobile: touch});
  const page = await context.newPage();
  if (throttled) {
    await page.addInitScript((lateMs) => {
      const plain = window.setTimeout;
      window.setTimeout = (run, ms, ...args) => plain(run, Math.max(ms || 0, lateMs), ...args);
    }, ThrottledTimerMs);
  }
  if (hidden) {
    await page.addInitScript((heldMs) => {
      const plain = window.setTimeout;
      window.setTimeout = (run, ms, ...args) => plain(run, Math.max(ms || 0, heldMs), ...args);
      Object.defineProperty(document, 'hidden', {get: () => true});
      Object.defineProperty(document, 'visibilityState', {get: () => 'hidden'});
    }, HiddenTimerMs);
  }
  page.on('pageerror', (error) => console.error('page error:', error.message));
  if (clock) await page.clock.setFixedTime(clock);
  await page.goto(url);
  await page.waitForFunction(() => window.talverin && document.activeElement?.id === 'gate');
  return page;
}

export async function waitFor(page, test, arg, timeoutMs = 30000, pollingMs = 20) {
  await page.waitForFunction(test, arg, {timeout: timeoutMs, polling: pollingMs});
}
