// How much the web page costs the browser: the renderer process's CPU time
// while the page plays the show, beside a bare page that puts a 320 x 200
// ImageData on a canvas of the same size at every animation frame (the
// least a page that shows such a picture can do). Headless Chromium, as
// the tests use it; each page alone in the browser for the same time.
// Prints the figures; checks none.
//
//   node bench/web/web_bench.mjs SITE [SECONDS]     (SITE: build/web/site; default 20 s)
import {launchChromium, serve} from '../../tests/web/harness.mjs';

const site = process.argv[2];
const seconds = Number(process.argv[3] ?? 20);
if (!site || !(seconds > 0)) {
    console.error('usage: node bench/web/web_bench.mjs SITE [SECONDS]');
    process.exit(2);
}

// The canvas as the show's page lays it out: 320 x 200, shown at 4:3 in a
// 640 x 480 viewport.
const BARE_PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>html,body{margin:0;height:100%;background:#000}canvas{width:640px;height:480px;image-rendering:pixelated}</style>
</head><body><canvas id="screen" width="320" height="200"></canvas><script>
const context = document.getElementById('screen').getContext('2d');
const image = new ImageData(320, 200);
let n = 0;
const tick = () => {
    image.data.fill(n++ & 255);
    context.putImageData(image, 0, 0);
    requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
</script></body></html>`;

const server = await serve(site, {'/bare.html': BARE_PAGE});

async function rendererCpu(path) {
    const browser = await launchChromium();
    try {
        const page = await browser.newPage({viewport: {width: 640, height: 480}});
        await page.goto(server.origin + path);
        await page.waitForTimeout(3000);  // loaded, playing, its code compiled in full
        const session = await browser.newBrowserCDPSession();
        const cpu = async () => {
            const {processInfo} = await session.send('SystemInfo.getProcessInfo');
            return processInfo.filter((p) => p.type === 'renderer')
                .reduce((sum, p) => sum + p.cpuTime, 0);
        };
        const before = await cpu();
        await page.waitForTimeout(seconds * 1000);
        const used = await cpu() - before;
        const state = await page.evaluate(() => window.advert ?? null);
        return {used, state};
    } finally {
        await browser.close();
    }
}

const show = await rendererCpu('/advert.html');
const bare = await rendererCpu('/bare.html');
await server.close();
console.log(`web page benchmark: ${seconds} s each, headless Chromium, 640 x 480`);
console.log(`  advert.html:  ${show.used.toFixed(3)} s renderer CPU` +
    (show.state ? ` (frame ${show.state.frame}, ${show.state.draws} drawn)` : ''));
console.log(`  bare page:    ${bare.used.toFixed(3)} s renderer CPU (putImageData of 320 x 200 at every animation frame)`);
console.log(`  advert / bare: ${(show.used / bare.used).toFixed(2)} (goal: 1.1 or less)`);
