// The web page in headless Chromium, served from 127.0.0.1: its canvas
// against the native program's headless screenshots at the same virtual
// moments, keys, clicks and taps, the clock after a stall, the layout in a
// window and in an iframe, and a console without errors.
//
// ADVERT_WEB_SITE: the built folder (web/build.sh OUT: OUT/site).
// ADVERT_BINARY: the native advert program.
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {after, afterEach, before, test} from 'node:test';

import {
    canvasPixels, difference, frameSeconds, launchChromium, nativeScreenshot, serve,
    waitForStatus,
} from './harness.mjs';

const site = process.env.ADVERT_WEB_SITE;
const program = process.env.ADVERT_BINARY;
if (!site || !program) {
    throw new Error('set ADVERT_WEB_SITE (the built folder) and ADVERT_BINARY (the native program)');
}

// A page that embeds the show with one iframe, as another site would.
const EMBED_PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>embed</title>
<link rel="icon" href="data:,"></head><body style="margin:20px">
<iframe src="advert.html" width="480" height="360" style="border:0"></iframe></body></html>`;

let server;
let browser;
let problems = [];      // console errors and warnings, page errors, foreign requests
const requested = new Set();
const contexts = [];

before(async () => {
    server = await serve(site, {'/embed.html': EMBED_PAGE});
    browser = await launchChromium();
});

after(async () => {
    await browser?.close();
    await server?.close();
});

afterEach(async () => {
    while (contexts.length > 0) {
        await contexts.pop().close();
    }
    const seen = problems;
    problems = [];
    assert.deepEqual(seen, [], 'the page reported problems');
});

function watch(page, origin = server.origin) {
    page.on('console', (message) => {
        // Chromium's advice after this test's own getImageData reads.
        if (message.text().startsWith('Canvas2D: Multiple readback operations')) {
            return;
        }
        if (message.type() === 'error' || message.type() === 'warning') {
            problems.push(`console ${message.type()}: ${message.text()}`);
        }
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('request', (request) => {
        const url = new URL(request.url());
        if (url.origin === origin) {
            if (origin === server.origin) {
                requested.add(url.pathname);
            }
        } else if (url.protocol !== 'data:') {
            problems.push(`request to elsewhere: ${request.url()}`);
        }
    });
}

// A fresh browser context with the page open at `path` on the main server. The page's
// animation-frame requests are counted in window.animationFrameRequests; while
// window.withholdFrames is set they get no animation frame (as in a hidden tab, whatever
// the browser does with one) until window.releaseFrames().
async function open(path, options = {}) {
    const context = await browser.newContext({viewport: {width: 640, height: 480}, ...options});
    contexts.push(context);
    await context.addInitScript(() => {
        window.animationFrameRequests = 0;
        window.withholdFrames = false;
        const withheld = [];
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => {
            window.animationFrameRequests += 1;
            if (window.withholdFrames) {
                withheld.push(callback);
                return 0;
            }
            return request(callback);
        };
        window.releaseFrames = () => {
            window.withholdFrames = false;
            withheld.splice(0).forEach((callback) => request(callback));
        };
    });
    const page = await context.newPage();
    watch(page);
    await page.goto(server.origin + path);
    return page;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function assertSamePixels(actual, expected, what) {
    const differs = difference(actual, expected);
    assert.equal(differs, null, `${what}: ${differs}`);
}

test('a held frame holds exactly the pixels of the native screenshot at that moment', async () => {
    const cases = [
        {frame: 1, what: 'the DOS prompt, in text mode'},
        {frame: 40, what: 'the logo zooming in'},
        {frame: 230, what: 'the board lines rising'},
    ];
    await Promise.all(cases.map(async ({frame, what}) => {
        const page = await open(`/advert.html?hold=${frame}`);
        const status = await waitForStatus(page, 's => s.state === "held"');
        assert.equal(status.frame, frame, what);
        const native = nativeScreenshot(program, frameSeconds(frame));
        assertSamePixels(await canvasPixels(page), native.image, `frame ${frame} (${what})`);
    }));
});

test('a frame that looks as the one before is not drawn again', async () => {
    // The DOS prompt stands still until the switch to graphics mode (frame
    // 16): one draw. The zoom's frames repeat between its steps, and the
    // lines' frames between the rows that rise: fewer draws than frames,
    // the picture still exactly the native one.
    const cases = [{frame: 12, draws: [1, 1]}, {frame: 230, draws: [60, 160]}];
    await Promise.all(cases.map(async ({frame, draws}) => {
        const page = await open(`/advert.html?hold=${frame}`);
        const status = await waitForStatus(page, 's => s.state === "held"');
        assert.equal(status.frame, frame);
        assert.ok(status.draws >= draws[0] && status.draws <= draws[1],
            `${status.draws} draws up to frame ${frame}`);
        const native = nativeScreenshot(program, frameSeconds(frame));
        assertSamePixels(await canvasPixels(page), native.image, `frame ${frame}`);
    }));
});

test('a key ends the show, a click plays it again from the start, a tap ends it, a key plays', async () => {
    // Frame 330 (4.71 s) is in the fireworks, where a key ends the show at once.
    const frame = 330;
    const at = frameSeconds(frame);
    const held = nativeScreenshot(program, at).image;
    const ended = nativeScreenshot(program, (Number(at) + 1).toFixed(10), ['--key-at', at]);
    const page = await open(`/advert.html?hold=${frame}`, {hasTouch: true});
    const frameRequests = () => page.evaluate(() => window.animationFrameRequests);

    let status = await waitForStatus(page, 's => s.state === "held"');
    assertSamePixels(await canvasPixels(page), held, 'the first play at its held frame');
    // Held, the page asks for no animation frames; Shift alone is no key.
    const before = await frameRequests();
    await page.keyboard.press('Shift');
    await pause(300);
    assert.equal(await frameRequests(), before, 'animation frames asked for while held');
    assert.equal((await page.evaluate(() => window.advert.state)), 'held', 'Shift alone ended the hold');

    await page.keyboard.press('x');
    status = await waitForStatus(page, 's => s.state === "ended"', 5000);
    assert.equal(status.exitStatus, ended.status);
    assertSamePixels(await canvasPixels(page), ended.image, 'the screen the show leaves');
    const atEnd = await frameRequests();
    await pause(300);
    assert.equal(await frameRequests(), atEnd, 'animation frames asked for after the end');

    await page.mouse.click(100, 100);
    status = await waitForStatus(page, 's => s.plays === 2 && s.state === "held"');
    assert.equal(status.frame, frame);
    assertSamePixels(await canvasPixels(page), held, 'the second play at its held frame');

    await page.touchscreen.tap(200, 150);
    status = await waitForStatus(page, 's => s.plays === 2 && s.state === "ended"', 5000);
    assert.equal(status.exitStatus, 0);

    await page.keyboard.press('Enter');
    status = await waitForStatus(page, 's => s.plays === 3 && s.state === "playing" && s.frame > 10');
});

test('the exits through the runtime and the early messages are those of the native program', async () => {
    // A heap too small for the picture buffers ends through the runtime's
    // exit (a C++ exception thrown after the program has slept); without a
    // VGA BIOS the show says so and returns.
    const cases = [
        {query: '?memory=100', args: ['--memory', '100']},
        {query: '?machine=ega', args: ['--machine', 'ega']},
    ];
    const version = execFileSync(program, ['--version'], {encoding: 'utf8'}).trim();
    await Promise.all(cases.map(async ({query, args}) => {
        const native = nativeScreenshot(program, 1, args);
        const page = await open(`/advert.html${query}`);
        const status = await waitForStatus(page, 's => s.state === "ended"');
        assert.equal(status.exitStatus, native.status, query);
        assert.equal(status.printed, native.stdout, query);
        assert.notEqual(status.printed, '', query);
        assertSamePixels(await canvasPixels(page), native.image, query);
        // The caption tells what the program printed, and ends with the
        // name and version that advert --version prints.
        const caption = await page.locator('#caption').innerText();
        assert.ok(caption.includes(native.stdout.trim()), `${query}: caption "${caption}"`);
        assert.ok(caption.endsWith(`\n${version}`), `${query}: caption "${caption}" and "${version}"`);
    }));
});

// What the native program says about its options: its status, what the
// show printed, and its message (without the program's name and the pointer
// to --help), as "name: message" for the URL's parameter of that name.
function nativeVerdict(args) {
    const run = spawnSync(program, ['--headless', '--key-at', '1', ...args],
        {encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});
    const refusal = /^advert: --(\w+): (.*) \(see advert --help\)\n$/.exec(run.stderr);
    return {
        status: run.status,
        stdout: run.stdout,
        refusal: refusal ? `${refusal[1]}: ${refusal[2]}` : null,
        stderr: run.stderr,
    };
}

test('URL values are checked as the command line checks them, with its ranges and messages', async () => {
    // Refused values, and accepted ones at the edges: no heap at all ends
    // through the first out-of-memory message, one byte short of the
    // show's need through the second.
    const cases = [
        {name: 'memory', value: '0'},
        {name: 'memory', value: '43571'},
        {name: 'memory', value: '655360'},
        {name: 'memory', value: '655361'},
        {name: 'memory', value: '99999999'},
        {name: 'memory', value: '-1'},
        {name: 'memory', value: 'abc'},
        {name: 'memory', value: '0x10'},
        {name: 'memory', value: '1.5'},
        {name: 'memory', value: '043572'},
        {name: 'memory', value: ''},
        {name: 'machine', value: 'vga'},
        {name: 'machine', value: 'cga'},
        {name: 'machine', value: 'EGA'},
    ];
    await Promise.all(cases.map(async ({name, value}) => {
        const what = `${name}=${JSON.stringify(value)}`;
        const native = nativeVerdict([`--${name}`, value]);
        const page = await open(`/advert.html?${name}=${encodeURIComponent(value)}`);
        // Until the page refuses or ends, or (where the program plays the
        // show) is well into it.
        const status = await waitForStatus(page, 's => s.state === "broken" || ' +
            `s.state === "ended" || (${native.status === 0} && s.frame >= 20)`);
        const caption = await page.locator('#caption').textContent();
        if (native.status === 2) {
            assert.notEqual(native.refusal, null, `${what}: the program said ${native.stderr}`);
            assert.equal(status.state, 'broken', `${what}: refused by the program, not by the page`);
            assert.equal(status.exitStatus, 2, what);
            assert.equal(caption, `advert: ${native.refusal}`, what);
        } else if (native.status === 1) {
            assert.equal(status.state, 'ended', `${what}: the program ended on ${native.stdout}`);
            assert.equal(status.exitStatus, 1, what);
            assert.equal(status.printed, native.stdout, what);
        } else {
            assert.equal(native.status, 0, `${what}: ${native.stderr}`);
            assert.equal(status.state, 'playing', `${what}: the program played it`);
            assert.equal(caption, '', what);
        }
    }));
});

test('opened as a file, the page says that it needs a web server and how to start one', async () => {
    const context = await browser.newContext();
    contexts.push(context);
    const page = await context.newPage();
    watch(page, 'null');
    const folder = path.resolve(site);
    await page.goto(`file://${folder}/advert.html`);
    const status = await waitForStatus(page, 's => s.state === "broken"');
    assert.equal(status.frame, -1);
    const caption = await page.locator('#caption').textContent();
    assert.match(caption, /needs a web server/);
    assert.ok(caption.includes(`python3 -m http.server -d '${folder}' 8000`), caption);
    assert.ok(caption.includes('http://127.0.0.1:8000/advert.html'), caption);
});

test('after a long stall without animation frames the clock is rebased, not run in a burst', async () => {
    const page = await open('/advert.html');
    await waitForStatus(page, 's => s.frame >= 20');
    // No animation frames for 2.5 s (a hidden tab, a minimized window): the show stands.
    const start = await page.evaluate(() => {
        window.withholdFrames = true;
        return window.advert.frame;
    });
    await pause(2500);
    const stood = await page.evaluate(() => window.advert.frame);
    // (A frame already asked for may still come, and run the frames it is late by.)
    assert.ok(stood - start < 20, `${stood - start} frames ran without animation frames`);
    // The first frame drawn after it, seen from the page itself: caught up, the clock
    // would be 2.5 s (about 175 frames) further on at once; rebased, it goes on from
    // where it stood, a frame or two.
    const first = await page.evaluate(() => new Promise((resolve) => {
        const standing = window.advert.frame;
        window.releaseFrames();
        const look = () => (window.advert.frame > standing ? resolve(window.advert.frame - standing)
                                                            : setTimeout(look, 0));
        look();
    }));
    assert.ok(first < 20, `${first} frames at once after a stall of 2.5 s`);
});

test('the canvas is 4:3, letterboxed, crisp and filling its window or iframe', async () => {
    const windows = [
        {width: 1000, height: 500},
        {width: 400, height: 800},
        {width: 640, height: 480},
    ];
    for (const viewport of windows) {
        const page = await open('/advert.html', {viewport});
        await waitForStatus(page, 's => s.frame >= 1');
        const box = await page.locator('#screen').boundingBox();
        const width = Math.min(viewport.width, viewport.height * 4 / 3);
        const height = Math.min(viewport.height, viewport.width * 3 / 4);
        const where = `in ${viewport.width}x${viewport.height}`;
        assert.ok(Math.abs(box.width - width) < 1 && Math.abs(box.height - height) < 1,
            `${where}: ${box.width}x${box.height}`);
        assert.ok(Math.abs(box.x - (viewport.width - width) / 2) < 1 &&
                  Math.abs(box.y - (viewport.height - height) / 2) < 1, `${where}: at ${box.x},${box.y}`);
        assert.equal(await page.locator('#screen').evaluate((c) => getComputedStyle(c).imageRendering),
            'pixelated');
    }

    const page = await open('/embed.html', {viewport: {width: 800, height: 600}});
    const frame = page.frameLocator('iframe');
    const box = await frame.locator('#screen').boundingBox();
    assert.deepEqual(box, {x: 20, y: 20, width: 480, height: 360});
    // Playing there; a click gives it the keyboard as well as a key.
    const show = page.frames().find((f) => f.url().endsWith('/advert.html'));
    await show.waitForFunction('window.advert.frame >= 20', null, {timeout: 10000});
    await page.mouse.click(200, 200);
    await show.waitForFunction('window.advert.keysPressed === 1', null, {timeout: 5000});
    await page.keyboard.press('a');
    await show.waitForFunction('window.advert.keysPressed === 2', null, {timeout: 5000});
});

test('the folder is the page, its script and its wasm, and nothing else is loaded', () => {
    assert.deepEqual(fs.readdirSync(site).sort(), ['advert.html', 'advert.js', 'advert.wasm']);
    assert.deepEqual([...requested].filter((p) => p !== '/embed.html').sort(),
        ['/advert.html', '/advert.js', '/advert.wasm']);
});

test('a server that does not know the wasm MIME type serves it as well', async () => {
    const plain = await serve(site, {}, {knowsWasm: false});
    try {
        const context = await browser.newContext();
        contexts.push(context);
        const page = await context.newPage();
        watch(page, plain.origin);
        await page.goto(`${plain.origin}/advert.html?hold=5`);
        assert.equal((await waitForStatus(page, 's => s.state === "held"')).frame, 5);
    } finally {
        await plain.close();
    }
});
