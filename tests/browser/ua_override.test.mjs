// The user-agent override script in a Chromium-based browser, where
// navigator.userAgentData exists: Debian's headless chromium, on a page served
// from the loopback address (userAgentData needs a secure context, which a
// loopback page is). The script is read from the file that the program embeds
// (SORN_UA_OVERRIDE_SCRIPT), and evaluated the way the program evaluates it:
// as a script in the page currently shown.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

const scriptPath = process.env.SORN_UA_OVERRIDE_SCRIPT;
assert.ok(scriptPath, 'SORN_UA_OVERRIDE_SCRIPT must name the override script');
const overrideScript = fs.readFileSync(scriptPath, 'utf8');

const chromiumPath = process.env.SORN_CHROMIUM ?? '/usr/bin/chromium';
const prefix = '[UserAgentData Override]';

const expectedBrands = [
  { brand: 'Microsoft Edge', version: '143' },
  { brand: 'Chromium', version: '143' },
  { brand: 'Not A(Brand', version: '24' },
];
const expectedHighEntropyValues = {
  brands: expectedBrands,
  mobile: false,
  platform: 'Windows',
  platformVersion: '15.0.0',
  architecture: 'x86',
  model: '',
  uaFullVersion: '143.0.0.0',
};

let server;
let pageUrl;
let userDataDir;
let browser;

before(async () => {
  server = http.createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end('<!doctype html><meta charset="utf-8"><title>page</title><p>page</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  pageUrl = `http://127.0.0.1:${server.address().port}/`;

  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'sorn-chromium-'));
  browser = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
});

// A fresh page on the loopback server; `prepare` runs in it first.
async function freshPage(prepare) {
  const page = await browser.newPage();
  await page.goto(pageUrl);
  if (prepare) await page.evaluate(prepare);
  return page;
}

let endMarkers = 0;

// Evaluates the override script as a script of the page and answers the
// console lines it wrote: type, text and its second argument described.
async function evaluateOverride(page) {
  const messages = [];
  const collect = (message) => messages.push(message);
  page.on('console', collect);
  await page.evaluate((text) => {
    (0, eval)(text);
  }, overrideScript);
  // Console lines arrive in order: once this one has come, every line of
  // the script has.
  const end = `sorn-test-end-${++endMarkers}`;
  await Promise.all([
    page.waitForEvent('console', (message) => message.text() === end),
    page.evaluate((marker) => console.log(marker), end),
  ]);
  page.off('console', collect);

  const lines = [];
  for (const message of messages) {
    if (message.text() === end) continue;
    const args = message.args();
    const second =
      args.length < 2
        ? undefined
        : await args[1].evaluate((value) => {
            if (value instanceof Error) return `${value.name}: ${value.message}`;
            if (value === navigator.userAgentData) return 'navigator.userAgentData';
            return JSON.stringify(value);
          });
    lines.push({ type: message.type(), first: await args[0].jsonValue(), second, count: args.length });
  }
  return lines;
}

const currentLines = [
  { type: 'log', first: `${prefix} Current userAgentData:`, second: 'navigator.userAgentData', count: 2 },
  { type: 'log', first: `${prefix} Brands:`, second: JSON.stringify(expectedBrands), count: 2 },
];

// What a page reads of navigator.userAgentData after the override.
function readUserAgentData(page) {
  return page.evaluate(async () => {
    const data = navigator.userAgentData;
    const descriptor = Object.getOwnPropertyDescriptor(navigator, 'userAgentData');
    const high = await data.getHighEntropyValues(['architecture', 'bitness', 'model', 'platformVersion',
                                                  'uaFullVersion', 'fullVersionList', 'wow64']);
    const withoutHints = await data.getHighEntropyValues([]);
    return {
      brands: data.brands,
      mobile: data.mobile,
      platform: data.platform,
      high,
      highKeys: Object.keys(high),
      withoutHints,
      highBrandsAreANewList: high.brands !== data.brands,
      json: JSON.stringify(data),
      descriptor: {
        own: descriptor !== undefined,
        configurable: descriptor?.configurable,
        enumerable: descriptor?.enumerable,
        getter: typeof descriptor?.get,
        setter: typeof descriptor?.set,
      },
    };
  });
}

function assertOverridden(seen) {
  assert.deepEqual(seen.brands, expectedBrands);
  assert.equal(seen.mobile, false);
  assert.equal(seen.platform, 'Windows');
  assert.deepEqual(seen.high, expectedHighEntropyValues);
  assert.deepEqual(seen.highKeys, ['brands', 'mobile', 'platform', 'platformVersion', 'architecture',
                                   'model', 'uaFullVersion']);
  assert.deepEqual(seen.withoutHints, expectedHighEntropyValues);
  assert.equal(seen.highBrandsAreANewList, true);
  assert.equal(seen.json, JSON.stringify({ brands: expectedBrands, mobile: false, platform: 'Windows' }));
  assert.deepEqual(seen.descriptor,
                   { own: true, configurable: true, enumerable: true, getter: 'function', setter: 'undefined' });
}

test('the browser has its own inherited userAgentData', async () => {
  const page = await freshPage();
  const seen = await page.evaluate(() => ({
    present: typeof navigator.userAgentData === 'object' && navigator.userAgentData !== null,
    own: Object.getOwnPropertyDescriptor(navigator, 'userAgentData') !== undefined,
    brands: navigator.userAgentData.brands.map((entry) => entry.brand),
  }));
  await page.close();
  assert.equal(seen.present, true);
  assert.equal(seen.own, false);
  assert.ok(seen.brands.some((brand) => brand.includes('Chrom')), String(seen.brands));
});

test('the first evaluation in a page replaces the data through the delete path', async () => {
  const page = await freshPage();
  const lines = await evaluateOverride(page);
  const seen = await readUserAgentData(page);
  await page.close();
  assert.deepEqual(lines, [
    { type: 'log', first: `${prefix} Successfully overridden (after delete)`, second: undefined, count: 1 },
    ...currentLines,
  ]);
  assertOverridden(seen);
});

test('a further evaluation in the same page redefines the configurable property', async () => {
  const page = await freshPage();
  await evaluateOverride(page);
  const lines = await evaluateOverride(page);
  const seen = await readUserAgentData(page);
  await page.close();
  assert.deepEqual(lines, [
    { type: 'log', first: `${prefix} Successfully overridden`, second: undefined, count: 1 },
    ...currentLines,
  ]);
  assertOverridden(seen);
});

test('a read-only userAgentData is kept, with the two warnings', async () => {
  const page = await freshPage(() => {
    Object.defineProperty(navigator, 'userAgentData', {
      value: navigator.userAgentData, configurable: false, writable: false,
    });
  });
  const before = await page.evaluate(() => JSON.stringify(navigator.userAgentData.brands));
  const lines = await evaluateOverride(page);
  const after = await page.evaluate(() => JSON.stringify(navigator.userAgentData.brands));
  await page.close();
  assert.equal(lines.length, 4, JSON.stringify(lines));
  assert.equal(lines[0].type, 'warning');
  assert.equal(lines[0].first, `${prefix} Cannot override userAgentData (read-only):`);
  assert.match(lines[0].second, /^TypeError: /);
  assert.deepEqual(lines[1], {
    type: 'warning', first: `${prefix} This is expected - userAgentData is read-only by design`,
    second: undefined, count: 1,
  });
  assert.deepEqual(lines.slice(2).map((line) => line.first),
                   [`${prefix} Current userAgentData:`, `${prefix} Brands:`]);
  assert.equal(after, before);
});

test('any other failure is one warning with the error', async () => {
  const page = await freshPage(() => {
    Object.defineProperty(Navigator.prototype, 'userAgentData', {
      get() { throw new Error('no brand data'); }, configurable: true,
    });
  });
  const lines = await evaluateOverride(page);
  await page.close();
  assert.deepEqual(lines, [
    { type: 'warning', first: `${prefix} Failed:`, second: 'Error: no brand data', count: 2 },
  ]);
});

test('a page without userAgentData is left unchanged and gets no console line', async () => {
  const page = await freshPage(() => {
    delete Navigator.prototype.userAgentData;
  });
  const lines = await evaluateOverride(page);
  const seen = await page.evaluate(() => ({
    inNavigator: 'userAgentData' in navigator,
    own: Object.getOwnPropertyNames(navigator),
  }));
  await page.close();
  assert.deepEqual(lines, []);
  assert.deepEqual(seen, { inNavigator: false, own: [] });
});
