// The page around the show: the clock, the canvas and the input. The build
// appends this to the module's script (advert.js); web_host.cpp calls the
// functions of `page` below.
//
// The virtual clock is locked to the wall clock at animation frames: frame
// k of the emulated display falls due k × 359,200 / 25,175,000 s after the
// clock's base. When the page has been hidden (no animation frames) or the
// clock has been held, the base is moved instead of running the lost frames
// in a burst.
//
// The advert: a data block (the board list and the logo, as `advert
// --write-web` writes it into advert.dat) in the page's folder, named by the
// script tag's data-advert attribute or by the URL parameter advert=NAME;
// without either the show plays the advert compiled in.
//
// The script tag's data-memory attribute (--memory beside --write-web) sets
// the runtime's heap, as memory=BYTES does; the URL parameter wins.
// again=SECONDS plays the show again that long after it ends, for a kiosk
// (an advert with an end time then plays on by itself).
//
// URL parameters (for tests and for trying things out): hold=N stops the
// clock after frame N has been drawn until a key, a click or a tap comes;
// memory=BYTES sets the runtime's heap and machine=vga|ega the display
// adapter, checked as the command line checks --memory and --machine, with
// the same ranges and messages; a value it refuses is shown in the caption
// and nothing plays.
(function () {
    'use strict';

    const FRAME_MS = 359200 / 25175;  // one 70.086 Hz frame, in milliseconds
    const MAX_LAG_FRAMES = 18;         // about 250 ms: further behind, rebase
    const VERSION = '@ADVERT_VERSION@';  // put in by web/build.sh
    const MAX_HEAP = 640 * 1024;       // the command line's limit for --memory
    const MACHINES = ['vga', 'ega'];

    const params = new URLSearchParams(window.location.search);
    const whole = (name) => {
        const value = Number(params.get(name));
        return Number.isInteger(value) && value > 0 ? value : 0;
    };

    // A decimal whole number from low to high, or the command line's
    // message for what it is not: out of range, not whole, not decimal (a
    // hexadecimal one), or no number at all. `expected` says what is.
    function decimal(text, low, high, expected) {
        const why = (what) => ({error: `${text} ${what}; ${expected} expected`});
        if (/^[+-]?0[xX]/.test(text)) {
            return why('is not a decimal number');
        }
        if (/^(\+?|-)[0-9]+$/.test(text)) {
            const value = Number(text);
            return value >= low && value <= high ? {value} : why('is out of range');
        }
        if (/^(\+?-?)([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$/.test(text) ||
            /^(\+?-?)(inf|infinity)$/i.test(text)) {
            return why('is not a whole number');
        }
        return why('is not a number');
    }

    // The settings of the URL, or the first refusal as "name: message".
    function readSettings() {
        const settings = {hold: whole('hold'), memory: -1, ega: 0, again: -1};  // -1: the default heap, no replay
        const memoryText = params.get('memory') ?? document.currentScript.dataset.memory ?? null;
        if (memoryText !== null) {
            const memory = decimal(memoryText, 0, MAX_HEAP,
                `a whole number of bytes from 0 to ${MAX_HEAP} is`);
            if (memory.error) {
                return {error: 'memory: ' + memory.error};
            }
            settings.memory = memory.value;
        }
        if (params.has('again')) {
            const again = decimal(params.get('again'), 0, 3600,
                'a whole number of seconds from 0 to 3600 is');
            if (again.error) {
                return {error: 'again: ' + again.error};
            }
            settings.again = again.value;
        }
        if (params.has('machine')) {
            const machine = params.get('machine');
            if (!MACHINES.includes(machine)) {
                return {error: `machine: ${machine} is not one of ${MACHINES.join(', ')}`};
            }
            settings.ega = machine === 'ega' ? 1 : 0;
        }
        return {settings};
    }

    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    let image = null;         // the ImageData that frames are put through
    const caption = document.getElementById('caption');

    // What the tests read: the state (loading, playing, held, waiting, ended
    // or broken), the frame on the canvas, the plays so far, the last play's
    // exit status and printed text, the keys pressed into its machine, and
    // the frames drawn (those that looked as the one before are not).
    const status = {
        state: 'loading', frame: -1, plays: 0, exitStatus: null, printed: '', keysPressed: 0,
        draws: 0,
    };
    window.advert = status;

    let module = null;
    let advertData = null;    // the bytes of advert.dat, or null
    const keys = [];          // keys for the machine, oldest first
    let inputWaiter = null;   // resolves the program's wait for input
    let base = 0;             // the wall-clock moment (ms) of frame 0
    let rebase = true;        // put the clock's base at the next animation frame

    function showCaption(text) {
        caption.textContent = text;
        caption.hidden = text === '';
    }

    // --- input ---

    const CONTROL_KEYS = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
    // Keys that DOS delivers as 00h and a scan code.
    const EXTENDED_KEYS = {
        ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4B, ArrowRight: 0x4D,
        Home: 0x47, End: 0x4F, PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
        F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F,
        F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
    };
    const SPACE = 0x20;

    // The key as the machine takes it (see page_take_key), or null for a key
    // that gives DOS no character (Shift alone, say).
    function dosKey(event) {
        if (event.key.length === 1) {
            const code = event.key.charCodeAt(0);
            return code < 128 ? code : SPACE;
        }
        if (event.key in CONTROL_KEYS) {
            return CONTROL_KEYS[event.key];
        }
        if (event.key in EXTENDED_KEYS) {
            return 0x10000 | (EXTENDED_KEYS[event.key] << 8);
        }
        return null;
    }

    function input(key) {
        if (status.state === 'ended') {
            play();
            return;
        }
        if (status.state === 'loading' || status.state === 'broken') {
            return;
        }
        keys.push(key);
        if (inputWaiter !== null) {
            const wake = inputWaiter;
            inputWaiter = null;
            wake();
        }
    }

    window.addEventListener('keydown', (event) => {
        // Leave the browser its shortcuts.
        if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) {
            return;
        }
        const key = dosKey(event);
        if (key === null) {
            return;
        }
        event.preventDefault();
        input(key);
    });
    // (No preventDefault here: in an iframe, the click must still give the
    // page the keyboard.)
    document.addEventListener('pointerdown', () => input(SPACE));
    document.addEventListener('visibilitychange', () => {
        if (!document.hidden) {
            rebase = true;
        }
    });

    // --- what the program calls ---

    const page = {
        waitForFrame(frame) {
            return new Promise((resolve) => {
                const tick = (time) => {
                    if (rebase) {
                        base = time - frame * FRAME_MS;
                        rebase = false;
                    }
                    let due = Math.floor((time - base) / FRAME_MS + 1e-6);
                    if (due - frame > MAX_LAG_FRAMES) {
                        base = time - frame * FRAME_MS;
                        due = frame;
                    }
                    if (due >= frame) {
                        resolve(due);
                    } else {
                        window.requestAnimationFrame(tick);
                    }
                };
                window.requestAnimationFrame(tick);
            });
        },

        waitForInput(frame) {
            if (keys.length > 0) {
                return Promise.resolve();
            }
            status.state = frame >= 0 ? 'held' : 'waiting';
            return new Promise((resolve) => {
                inputWaiter = () => {
                    status.state = 'playing';
                    rebase = true;
                    resolve();
                };
            });
        },

        takeKey() {
            if (keys.length === 0) {
                return -1;
            }
            status.keysPressed += 1;
            return keys.shift();
        },

        // A frame's pixels go into one ImageData, made again only when the
        // screen changes size; a frame that looks as the one before (rgba
        // null) is not drawn at all.
        draw(rgba, width, height, frame) {
            if (rgba !== null) {
                if (canvas.width !== width || canvas.height !== height) {
                    canvas.width = width;
                    canvas.height = height;
                }
                if (image === null || image.width !== width || image.height !== height) {
                    image = new ImageData(width, height);
                }
                image.data.set(rgba);
                context.putImageData(image, 0, 0);
                status.draws += 1;
            }
            status.frame = frame;
        },

        print(text, fault) {
            if (fault) {
                console.error('advert: ' + text);
                return;
            }
            status.printed += text;
            console.log(text.replace(/\n$/, ''));
        },
    };

    async function play() {
        status.state = 'playing';
        status.plays += 1;
        status.frame = -1;
        status.exitStatus = null;
        status.printed = '';
        status.keysPressed = 0;
        keys.length = 0;
        rebase = true;
        showCaption('');
        let data = 0;
        if (advertData !== null) {
            data = module._malloc(advertData.length);
            module.HEAPU8.set(advertData, data);
        }
        const exitStatus = await module.ccall('advert_play', 'number',
            ['number', 'number', 'number', 'number', 'number'],
            [settings.hold, settings.memory, settings.ega, data, advertData === null ? 0 : advertData.length],
            {async: true});
        if (data !== 0) {
            module._free(data);
        }
        if (exitStatus < 0) {
            status.state = 'broken';
            showCaption(`${dataName} is not an advert's data block.`);
            return;
        }
        status.exitStatus = exitStatus;
        status.state = 'ended';
        const printed = status.printed.trim();
        showCaption((printed === '' ? '' : printed + '\n') +
            (settings.again >= 0 ? `Plays again in ${settings.again} s.` :
                'Click or press a key to play again.') + '\nadvert ' + VERSION);
        if (settings.again >= 0) {
            const plays = status.plays;
            setTimeout(() => {
                if (status.state === 'ended' && status.plays === plays) {
                    play();
                }
            }, settings.again * 1000);
        }
    }

    function refuse(text, exitStatus) {
        status.state = 'broken';
        status.exitStatus = exitStatus;
        showCaption(text);
    }

    const {settings, error: refusal} = readSettings();
    if (refusal) {
        refuse('advert: ' + refusal, 2);
        return;
    }
    // A browser loads nothing beside a page opened as a file.
    if (window.location.protocol === 'file:') {
        const folder = decodeURIComponent(
            window.location.pathname.replace(/\/[^/]*$/, '')) || '/';
        refuse('This page needs a web server: a browser loads no advert.wasm beside a file.\n' +
               `Start one with  python3 -m http.server -d '${folder}' 8000\n` +
               'and open http://127.0.0.1:8000/advert.html', 1);
        return;
    }

    // The wasm is fetched here and handed over whole, so that a server that
    // does not know its MIME type serves it as well as one that does.
    const wasmUrl = new URL('advert.wasm', document.currentScript.src);
    // The data block, a file beside the script: a plain name, no path.
    const script = document.currentScript;
    const dataName = params.get('advert') ?? script.dataset.advert ?? null;
    async function loadData() {
        if (dataName === null) {
            return null;
        }
        if (!/^[A-Za-z0-9_-][A-Za-z0-9._-]*$/.test(dataName)) {
            throw new Error(`advert=${dataName}: the name of a file in the page's folder is expected`);
        }
        const dataUrl = new URL(dataName, script.src);
        const response = await fetch(dataUrl);
        if (!response.ok) {
            throw new Error(`${dataUrl}: ${response.status} ${response.statusText}`);
        }
        return new Uint8Array(await response.arrayBuffer());
    }
    fetch(wasmUrl).then((response) => {
        if (!response.ok) {
            throw new Error(`${wasmUrl}: ${response.status} ${response.statusText}`);
        }
        return response.arrayBuffer();
    }).then(async (wasm) => {
        advertData = await loadData();
        return createAdvert({page: page, wasmBinary: wasm});
    }).then((instance) => {
        module = instance;
        play();
    }, (error) => {
        status.state = 'broken';
        showCaption('The show could not start: ' + error);
        console.error('advert: ' + error);
    });
})();
