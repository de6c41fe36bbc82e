// web/build.sh's command line: what it is given wrongly it refuses with
// one line and status 2 before it builds anything.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'build.sh');
const USAGE = 'usage: web/build.sh OUT [--generated DIR] [--werror]\n';

test('a wrong command line gives one line and status 2, and builds nothing', () => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'advert-build-sh-'));
    const folder = path.join(out, 'site-folder');
    try {
        const cases = [
            {args: [], err: USAGE},
            {args: [folder, '--generated'], err: USAGE},
            {args: ['--generated'], err: USAGE},
            {args: [folder, '--generated', ''], err: USAGE},
            {args: [folder, path.join(out, 'second')], err: USAGE},
            {args: [folder, '--fast'], err: 'web/build.sh: unknown option --fast\n'},
        ];
        for (const {args, err} of cases) {
            const run = spawnSync('bash', [script, ...args], {encoding: 'utf8'});
            const what = `build.sh ${args.map((a) => JSON.stringify(a)).join(' ')}`;
            assert.equal(run.stderr, err, what);
            assert.equal(run.status, 2, what);
            assert.equal(run.stdout, '', what);
            assert.deepEqual(fs.readdirSync(out), [], `${what} made files`);
        }
    } finally {
        fs.rmSync(out, {recursive: true, force: true});
    }
});
