// What the web page's tests and the screenshot script share: a static
// server for the built folder on 127.0.0.1, Debian's Chromium driven by
// playwright-core, the native program's headless screenshots, and the
// page's canvas read back as RGBA.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import {chromium} from 'playwright-core';
import pngjs from 'pngjs';

const MIME_TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.mp4': 'video/mp4',
    '.webm': 'video/webm',
};

// Serves the files of `folder` (and the extra pages given, by path) as a
// plain static server would; with knowsWasm false, the wasm goes out as
// application/octet-stream, as from a server that does not know the type.
// Resolves to {origin, close}.
export function serve(folder, extraPages = {}, {knowsWasm = true} = {}) {
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        if (url.pathname in extraPages) {
            response.writeHead(200, {'content-type': MIME_TYPES['.html']});
            response.end(extraPages[url.pathname]);
            return;
        }
        const name = path.basename(url.pathname);
        const file = path.join(folder, name);
        if (url.pathname !== '/' + name || !fs.existsSync(file)) {
            response.writeHead(404);
            response.end();
            return;
        }
        const type = path.extname(name) === '.wasm' && !knowsWasm ? undefined : MIME_TYPES[path.extname(name)];
        response.writeHead(200, {'content-type': type ?? 'application/octet-stream'});
        response.end(fs.readFileSync(file));
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            resolve({
                origin: `http://127.0.0.1:${server.address().port}`,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}

function findOnPath(program) {
    for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
        const candidate = path.join(folder, program);
        try {
            fs.accessSync(candidate, fs.constants.X_OK);
            return candidate;
        } catch {
            // not in this folder
        }
    }
    throw new Error(`${program} is not on PATH (scripts/setup installs it)`);
}

export function launchChromium() {
    return chromium.launch({
        executablePath: findOnPath('chromium'),
        headless: true,
        args: [
            '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync',
        ],
    });
}

// One 70.086 Hz frame is 359,200 dots of the 25.175 MHz clock.
export function frameSeconds(frame) {
    return (frame * 359200 / 25175000).toFixed(10);
}

// Runs the native program headless with the given arguments and a
// screenshot at `at` seconds; returns {image: {width, height, data}, status,
// stdout}.
export function nativeScreenshot(program, at, args = []) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'advert-web-'));
    try {
        const file = path.join(folder, 'shot.png');
        const run = spawnSync(program, [...args, '--screenshot', file, '--at', String(at)],
            {encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});
        if (run.error || !fs.existsSync(file)) {
            throw new Error(`${program} made no screenshot: ${run.error ?? run.stderr}`);
        }
        const png = pngjs.PNG.sync.read(fs.readFileSync(file));
        return {
            image: {width: png.width, height: png.height, data: Buffer.from(png.data)},
            status: run.status,
            stdout: run.stdout,
        };
    } finally {
        fs.rmSync(folder, {recursive: true, force: true});
    }
}

// The canvas's pixels as RGBA (brought over in base64: an array of a
// million numbers takes seconds).
export async function canvasPixels(page) {
    const {width, height, data} = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        let binary = '';
        for (let k = 0; k < image.data.length; k += 0x8000) {
            binary += String.fromCharCode(...image.data.subarray(k, k + 0x8000));
        }
        return {width: image.width, height: image.height, data: btoa(binary)};
    });
    return {width, height, data: Buffer.from(data, 'base64')};
}

// Where two RGBA images differ: null when they are the same.
export function difference(actual, expected) {
    if (actual.width !== expected.width || actual.height !== expected.height) {
        return `${actual.width}x${actual.height} instead of ${expected.width}x${expected.height}`;
    }
    let count = 0;
    let first = null;
    for (let k = 0; k < expected.data.length; k += 4) {
        if (actual.data.compare(expected.data, k, k + 4, k, k + 4) !== 0) {
            if (first === null) {
                const pixel = k / 4;
                first = `(${pixel % expected.width}, ${Math.floor(pixel / expected.width)}): ` +
                    `${[...actual.data.subarray(k, k + 4)]} instead of ${[...expected.data.subarray(k, k + 4)]}`;
            }
            ++count;
        }
    }
    return count === 0 ? null : `${count} pixels differ, the first at ${first}`;
}

// Waits until the page's status (window.advert) satisfies `predicate`,
// given as the text of a function of the status.
export async function waitForStatus(page, predicate, timeout = 30000) {
    await page.waitForFunction(`(${predicate})(window.advert)`, null, {timeout, polling: 20});
    return page.evaluate(() => ({...window.advert}));
}
