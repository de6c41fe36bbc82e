// Takes a screenshot of the web page in headless Chromium at a held frame:
//   node web/tests/screenshot.mjs SITE OUT.png [FRAME] [WIDTHxHEIGHT]
// (the README's docs/web.png: frame 760, 800x500).
import {launchChromium, serve, waitForStatus} from './harness.mjs';

const [site, out, frame = '760', size = '800x500'] = process.argv.slice(2);
if (!site || !out) {
    console.error('usage: node web/tests/screenshot.mjs SITE OUT.png [FRAME] [WIDTHxHEIGHT]');
    process.exit(2);
}
const [width, height] = size.split('x').map(Number);
const server = await serve(site);
const browser = await launchChromium();
try {
    const page = await browser.newPage({viewport: {width, height}});
    await page.goto(`${server.origin}/advert.html?hold=${frame}`);
    await waitForStatus(page, 's => s.state === "held"', 60000);
    await page.screenshot({path: out});
} finally {
    await browser.close();
    await server.close();
}
