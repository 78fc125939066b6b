// scripts/web.sh as a user runs it: --port=N serves the page there (0: on a
// free port, which it names), with the types the page needs; a port that is taken, or no port number, is said
// in one line and nothing else. The build it starts with is the one the page
// tests use (up to date by then).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';

import { repoDir } from './support.mjs';

const webSh = path.join(repoDir, 'scripts/web.sh');

// A server holding a port of loopback; resolves to it and its port.
function holdPort() {
  const server = net.createServer();
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port }));
  });
}

const badPorts = [
  ['a taken port', holdPort, (port) => `web.sh: cannot serve on 127.0.0.1:${port}: Address already in use; ` +
    'choose another port with --port=N', 1],
  ['no number', async () => ({ server: null, port: 'eighty' }),
    () => 'web.sh: --port wants a port number from 1 to 65535, or 0 for a free one, not \'eighty\'', 2],
  ['a number past the last port', async () => ({ server: null, port: '65536' }),
    () => 'web.sh: --port wants a port number from 1 to 65535, or 0 for a free one, not \'65536\'', 2],
];

for (const [what, hold, said, exitCode] of badPorts) {
  test(`web.sh --port with ${what}: one line, no traceback`, async () => {
    const { server, port } = await hold();
    const run = spawnSync(webSh, [`--port=${port}`], { encoding: 'utf8', timeout: 300000 });
    server?.close();
    const lines = run.stderr.trimEnd().split('\n');
    assert.equal(lines.at(-1), said(port), run.stderr);
    assert.doesNotMatch(run.stderr, /Traceback/);
    assert.equal(run.status, exitCode);
  });
}

// The port is the system's choice (--port=0), read back from what web.sh
// says, so that no other server, of these tests or of another run of them,
// can take it between a choice and web.sh's start.
test('web.sh --port=N serves the page there, on a free port the system gives for 0', async () => {
  const child = spawn(webSh, ['--port=0'], { stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    let stderr = '';
    const port = await new Promise((resolve, reject) => {
      child.stderr.on('data', (chunk) => {
        stderr += chunk;
        const serving = /web\.sh: serving it on http:\/\/127\.0\.0\.1:(\d+)\/ \(Ctrl\+C stops\)/.exec(stderr);
        if (serving) resolve(Number(serving[1]));
      });
      child.on('exit', (code) => reject(new Error(`web.sh ended (${code}) before serving: ${stderr}`)));
    });
    assert.ok(port > 0, `the port said: ${port}`);
    const types = {};
    for (const name of ['', 'morvilka.wasm', 'manifest.webmanifest', 'sw.js']) {
      const response = await fetch(`http://127.0.0.1:${port}/${name}`);
      assert.equal(response.status, 200, name);
      types[name] = response.headers.get('content-type').split(';')[0];
    }
    assert.deepEqual(types, {
      '': 'text/html', 'morvilka.wasm': 'application/wasm', 'manifest.webmanifest': 'application/manifest+json',
      'sw.js': 'text/javascript',
    });
  } finally {
    child.kill('SIGINT');
  }
});
