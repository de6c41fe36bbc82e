// The recordings in Chromium: an MP4 and a WebM play in a <video> element
// at 4:3 (640 x 480 from 640 x 400 samples and their aspect ratio), and the
// picture they show is the native program's screenshot of the same moment.
//
// ADVERT_BINARY: the native advert program.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, nativeScreenshot, serve} from './harness.mjs';

const program = process.env.ADVERT_BINARY;
if (!program) {
    throw new Error('set ADVERT_BINARY (the native advert program)');
}

// The recording starts at the switch to graphics mode, the show's first
// frame boundary in mode 13h; the lines have risen by 3.4 s and stand till
// the key at 4 s (but for the first rockets), so that a frame in that span
// is the screenshot at 3.5 s.
const LENGTH = 4;
const STILL_FROM = 3.4;
const STILL_UNTIL = 3.9;
const SHOT_AT = 3.5;

let folder;
let server;
let browser;

before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'advert-video-'));
    for (const name of ['show.mp4', 'show.webm']) {
        const run = spawnSync(program, ['--record', path.join(folder, name), '--length', String(LENGTH)],
            {encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});
        assert.equal(run.status, 0, run.stderr);
    }
    const page = (video) => `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="icon" href="data:,"></head><body style="margin:0">
<video id="video" muted preload="auto" src="${video}"></video>
<canvas id="copy" width="640" height="480"></canvas></body></html>`;
    server = await serve(folder, {'/mp4.html': page('show.mp4'), '/webm.html': page('show.webm')});
    browser = await launchChromium();
});

after(async () => {
    await browser?.close();
    await server?.close();
    fs.rmSync(folder, {recursive: true, force: true});
});

// Where the recording starts, in seconds of the show: its first frame is
// the first one in mode 13h, which a screenshot finds by its mode (text
// mode is 640 x 400).
function recordingStart() {
    const frame = 359200 / 25175000;
    for (let n = 1; ; ++n) {
        if (nativeScreenshot(program, (n * frame).toFixed(10)).image.width === 320) {
            return n * frame;
        }
    }
}

for (const kind of ['mp4', 'webm']) {
    test(`the ${kind} plays at 4:3 and shows the screenshot of its moment`, async () => {
        const page = await browser.newPage({viewport: {width: 1400, height: 600}});
        await page.goto(`${server.origin}/${kind}.html`);
        await page.waitForFunction(() => document.getElementById('video').readyState >= 2);
        const start = recordingStart();
        // Played (not seeked) into the still span, paused there, copied to
        // a 640 x 480 canvas as the element shows it.
        const shown = await page.evaluate(async ({from, until}) => {
            const video = document.getElementById('video');
            await video.play();
            while (video.currentTime < from) {
                await new Promise((resolve) => setTimeout(resolve, 20));
            }
            video.pause();
            const box = video.getBoundingClientRect();
            const context = document.getElementById('copy').getContext('2d');
            context.drawImage(video, 0, 0, 640, 480);
            const data = context.getImageData(0, 0, 640, 480).data;
            let binary = '';
            for (let k = 0; k < data.length; k += 0x8000) {
                binary += String.fromCharCode(...data.subarray(k, k + 0x8000));
            }
            return {
                width: video.videoWidth, height: video.videoHeight, box: [box.width, box.height],
                time: video.currentTime, inside: video.currentTime < until, data: btoa(binary),
            };
        }, {from: STILL_FROM - start, until: STILL_UNTIL - start});
        await page.close();
        assert.deepEqual([shown.width, shown.height], [640, 480], 'the natural size is 4:3');
        assert.deepEqual(shown.box, [640, 480], 'the element lays it out at 4:3');
        assert.ok(shown.inside, `paused at ${shown.time} s, past the still span`);

        // Each canvas pixel against the screenshot's pixel under it: a VGA
        // pixel is 2 canvas pixels wide and 2.4 tall, so the player's
        // smoothing touches the rows at its edges; compared away from them.
        const shot = nativeScreenshot(program, SHOT_AT).image;
        const pixels = Buffer.from(shown.data, 'base64');
        let compared = 0;
        let total = 0;
        let far = 0;
        for (let y = 0; y < 480; ++y) {
            const source = (y + 0.5) * 200 / 480;
            const within = source - Math.floor(source);
            if (within < 0.3 || within > 0.7) {
                continue;
            }
            for (let x = 0; x < 640; ++x) {
                const at = (y * 640 + x) * 4;
                const from = (Math.floor(source) * 320 + Math.floor(x / 2)) * 4;
                let worst = 0;
                for (let c = 0; c < 3; ++c) {
                    const d = Math.abs(pixels[at + c] - shot.data[from + c]);
                    total += d;
                    worst = Math.max(worst, d);
                }
                far += worst > 48 ? 1 : 0;
                ++compared;
            }
        }
        const mean = total / (compared * 3);
        if (process.env.ADVERT_VIDEO_DUMP) {
            const png = new (await import('pngjs')).default.PNG({width: 640, height: 480});
            pixels.copy(png.data);
            fs.writeFileSync(`${process.env.ADVERT_VIDEO_DUMP}-${kind}.png`, (await import('pngjs')).default.PNG.sync.write(png));
        }
        console.log(`${kind}: paused at ${shown.time.toFixed(3)} s; ${mean.toFixed(2)} levels from the screenshot on average, ${far} of ${compared} pixels far off`);
        assert.ok(mean < 2, `the picture is ${mean.toFixed(2)} levels from the screenshot on average`);
        // (a rocket that has started climbing is a pixel or two)
        assert.ok(far < compared / 1000, `${far} of ${compared} pixels are far from the screenshot`);
    });
}
