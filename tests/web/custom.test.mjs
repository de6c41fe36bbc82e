// Your own advert on the web page: the folder that `advert --write-web`
// writes plays the example advert exactly as the native program shows it,
// a page that is given no usable data block says so and plays nothing, and
// the largest logo with an end time plays to its end at the defaults and
// again for a kiosk, with the --memory written beside it.
//
// ADVERT_BINARY: the native advert program. ADVERT_EXAMPLES: the folder with
// boards.txt and logo.png.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {
    canvasPixels, difference, frameSeconds, launchChromium, nativeScreenshot, serve,
    waitForStatus,
} from './harness.mjs';

const program = process.env.ADVERT_BINARY;
const examples = process.env.ADVERT_EXAMPLES;
if (!program || !examples) {
    throw new Error('set ADVERT_BINARY (the native program) and ADVERT_EXAMPLES (the example advert)');
}
const advertArgs = ['--boards', path.join(examples, 'boards.txt'), '--logo', path.join(examples, 'logo.png')];

let folder;
let server;
let browser;

before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'advert-custom-web-'));
    const written = spawnSync(program, ['--write-web', folder, ...advertArgs], {encoding: 'utf8'});
    assert.equal(written.status, 0, written.stderr);
    server = await serve(folder);
    browser = await launchChromium();
});

after(async () => {
    await browser?.close();
    await server?.close();
    fs.rmSync(folder, {recursive: true, force: true});
});

// Opens the page and collects what it reports as problems.
async function open(query) {
    const context = await browser.newContext({viewport: {width: 640, height: 480}});
    const page = await context.newPage();
    const problems = [];
    page.on('console', (message) => {
        if (message.text().startsWith('Canvas2D: Multiple readback operations')) {
            return;
        }
        if (message.type() === 'error' || message.type() === 'warning') {
            problems.push(message.text());
        }
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(`${server.origin}/advert.html${query}`);
    return {page, problems, close: () => context.close()};
}

test('the written folder is the page, its script, its wasm and advert.dat', () => {
    assert.deepEqual(fs.readdirSync(folder).sort(),
        ['advert.dat', 'advert.html', 'advert.js', 'advert.wasm']);
});

test('the written page plays the example advert pixel for pixel as the native program', async () => {
    for (const frame of [40, 230, 420]) {
        const shown = await open(`?hold=${frame}`);
        try {
            const status = await waitForStatus(shown.page, 's => s.state === "held"');
            assert.equal(status.frame, frame);
            const native = nativeScreenshot(program, frameSeconds(frame), advertArgs);
            const differs = difference(await canvasPixels(shown.page), native.image);
            assert.equal(differs, null, `frame ${frame}: ${differs}`);
            // Not the default advert: its screen differs at the same moment.
            const standard = nativeScreenshot(program, frameSeconds(frame));
            assert.notEqual(difference(native.image, standard.image), null, `frame ${frame}`);
            assert.deepEqual(shown.problems, []);
        } finally {
            await shown.close();
        }
    }
});

test('a data block that cannot be had or used plays nothing and says why', async () => {
    fs.writeFileSync(path.join(folder, 'short.dat'), fs.readFileSync(path.join(folder, 'advert.dat')).subarray(0, 900));
    // A logo pixel of the rocket's colour, which the writers refuse: the
    // page's check is theirs.
    const rocket = Buffer.from(fs.readFileSync(path.join(folder, 'advert.dat')));
    rocket[806 + 1000] = 15;
    fs.writeFileSync(path.join(folder, 'rocket.dat'), rocket);
    const cases = [
        {query: '?advert=short.dat', caption: /short\.dat is not an advert's data block/, console: /size does not match/},
        {query: '?advert=rocket.dat', caption: /rocket\.dat is not an advert's data block/,
         console: /a logo pixel has a colour that the fireworks draw with or erase/},
        {query: '?advert=missing.dat', caption: /missing\.dat: 404/, console: /404/},
        {query: '?advert=..%2Fadvert.dat', caption: /the name of a file in the page's folder/, console: /folder/},
    ];
    for (const c of cases) {
        const shown = await open(c.query);
        try {
            const status = await waitForStatus(shown.page, 's => s.state === "broken"');
            assert.equal(status.plays <= 1, true, c.query);
            assert.match(await shown.page.textContent('#caption'), c.caption, c.query);
            assert.ok(shown.problems.some((p) => c.console.test(p)), `${c.query}: ${shown.problems}`);
        } finally {
            await shown.close();
        }
    }
});

test('the largest logo plays to its end time, the memory written beside it, and again for a kiosk', async () => {
    const kiosk = fs.mkdtempSync(path.join(os.tmpdir(), 'advert-kiosk-web-'));
    const big = path.join(kiosk, 'big.png');
    const drawn = spawnSync('convert', ['-size', '320x74', 'gradient:#ffe600-#ff3fa4', `PNG24:${big}`]);
    assert.equal(drawn.status, 0, String(drawn.stderr));
    const written = spawnSync(program, ['--logo', big, '--fit-logo', '--end-after', '4', '--memory', '65536',
        '--write-web', path.join(kiosk, 'site')], {encoding: 'utf8'});
    assert.equal(written.status, 0, written.stderr);
    assert.match(fs.readFileSync(path.join(kiosk, 'site', 'advert.html'), 'utf8'),
        /data-advert="advert\.dat" data-memory="65536"/);
    const kioskServer = await serve(path.join(kiosk, 'site'));
    const context = await browser.newContext({viewport: {width: 640, height: 480}});
    try {
        const page = await context.newPage();
        await page.goto(`${kioskServer.origin}/advert.html?again=2`);
        // Nobody touches it: it ends by itself after 4 s, then starts again.
        const ended = await waitForStatus(page, 's => s.state === "ended"', 20000);
        assert.equal(ended.exitStatus, 0);
        assert.equal(ended.printed, '');
        assert.equal(ended.keysPressed, 0);
        assert.match(await page.textContent('#caption'), /Plays again in 2 s/);
        const again = await waitForStatus(page, 's => s.plays >= 2 && s.state === "playing"', 20000);
        assert.equal(again.plays, 2);
    } finally {
        await context.close();
        await kioskServer.close();
        fs.rmSync(kiosk, {recursive: true, force: true});
    }
});
