// Firefox ESR for the page's tests, driven by puppeteer-core over WebDriver
// BiDi: page_driver.py starts this script and sends it one request a line on
// standard input ({"id", "op", ...}), and it answers each on standard output
// ({"id", "value"} or {"id", "error"}) once done. Started as
//     node firefox_bridge.js FIREFOX WORK WAIT_LIMIT_MS
// with a profile and downloads under WORK.
'use strict';
const path = require('path');
const readline = require('readline');
const puppeteer = require('puppeteer-core');

const [firefox, work, waitLimit] = process.argv.slice(2);
const downloads = path.join(work, 'downloads');

// A script's text run as a function of its arguments, as WebDriver's
// "execute script" runs it; an asynchronous one gets a last argument that
// ends it with its value, and begins once the document is parsed, as a
// reload may have only begun.
function run(body, args) {
  return new Function(body).apply(window, args);
}
function runAsync(body, args, limit) {
  return new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error('script timeout')), limit);
    const start = () => new Function(body).apply(window, args.concat([resolve]));
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', start);
    } else {
      start();
    }
  });
}

async function main() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefox,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    env: process.env,
    extraPrefsFirefox: {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
    },
  });
  const page = (await browser.pages())[0] || (await browser.newPage());
  const ops = {
    get: (r) => page.goto(r.url, { waitUntil: 'load' }).then(() => null),
    refresh: () => page.reload({ waitUntil: 'load' }).then(() => null),
    script: (r) => page.evaluate(run, r.body, r.args),
    asyncScript: (r) => page.evaluate(runAsync, r.body, r.args, Number(waitLimit) * 1000),
    viewport: (r) => page.setViewport({ width: r.width, height: r.height }),
    click: (r) => page.click(r.selector),
    // Keys into the element that has the focus after `selector` takes it:
    // each item a key's name, or a chord of names held while the last is
    // pressed.
    keys: async (r) => {
      await page.focus(r.selector);
      for (const key of r.keys) {
        const chord = Array.isArray(key) ? key : [key];
        for (const held of chord.slice(0, -1)) await page.keyboard.down(held);
        await page.keyboard.press(chord[chord.length - 1]);
        for (const held of chord.slice(0, -1).reverse()) await page.keyboard.up(held);
      }
    },
    upload: async (r) => {
      const input = await page.$(r.selector);
      await input.uploadFile(...r.files);
    },
    quit: () => browser.close(),
  };
  const answer = (reply) => process.stdout.write(JSON.stringify(reply) + '\n');
  answer({ id: 0, value: 'ready' });
  // One request at a time, in order, as WebDriver takes them.
  let chain = Promise.resolve();
  const lines = readline.createInterface({ input: process.stdin });
  lines.on('line', (line) => {
    const request = JSON.parse(line);
    chain = chain.then(async () => {
      try {
        const value = await ops[request.op](request);
        answer({ id: request.id, value: value === undefined ? null : value });
      } catch (e) {
        answer({ id: request.id, error: String((e && e.message) || e) });
      }
      if (request.op === 'quit') process.exit(0);
    });
  });
  lines.on('close', () => browser.close().finally(() => process.exit(0)));
}

main().catch((e) => {
  process.stdout.write(JSON.stringify({ id: 0, error: String((e && e.message) || e) }) + '\n');
  process.exit(1);
});
