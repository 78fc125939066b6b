// The name of the page's build (web/stamp_site.cmake), which the service
// worker trusts to keep the built files for good: the built site carries the
// name its files give, in every place the page asks for them, and a change
// to any file the page loads gives a new name.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { repoDir, scratchCopy, siteDir } from './support.mjs';

const pageDir = path.join(repoDir, 'web');
const stampScript = path.join(pageDir, 'stamp_site.cmake');

// Stamps a copy of the site, with `change` applied to it first; returns the
// name it was given.
function stampedCopy(change = () => {}) {
  const copy = scratchCopy(siteDir, 'stamp');
  change(copy);
  execFileSync('cmake', [`-DPAGE_DIR=${pageDir}`, `-DSITE_DIR=${copy}`, '-P', stampScript]);
  return buildNames(copy);
}

// Every build name in the site's index.html and sw.js.
function buildNames(dir) {
  const index = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return [...index.matchAll(/\?v=([0-9a-f]+)"/g), ...worker.matchAll(/^const build = '([0-9a-f]+)';$/gm)]
    .map((found) => found[1]);
}

// The page's modules: the site's scripts but the program's runtime and the
// worker.
const pageModules = (dir) => fs.readdirSync(dir)
  .filter((file) => file.endsWith('.js') && file !== 'morvilka.js' && file !== 'sw.js');

test('the built site carries the name of its files, for each module of the page, morvilka.js, morvilka.wasm and the worker', () => {
  const names = buildNames(siteDir);
  const modules = pageModules(siteDir);
  assert.ok(modules.includes('page.js') && modules.length > 1, `the page's modules: ${modules}`);
  // The two preloads, served.js, page.js, each module in the import map, the worker.
  assert.equal(names.length, 5 + modules.length, `the names in the built site: ${names}`);
  assert.equal(new Set(names).size, 1, `one name for the build: ${names}`);
  assert.deepEqual(stampedCopy(), names, 'the site was stamped before its last change');
});

// The page's policy lets no script stand in index.html but the import map,
// which it names by its SHA-256, and no handler in the markup.
test('the Content-Security-Policy allows the import map by its hash, and no other inline script or handler', () => {
  const index = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  const [, policy] = index.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/);
  const scriptSources = policy.split(';').map((directive) => directive.trim().split(/\s+/))
    .find(([name]) => name === 'script-src').slice(1);
  assert.ok(!scriptSources.includes("'unsafe-inline'") && !scriptSources.includes("'unsafe-eval'"), policy);
  const inline = [...index.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)].filter(([, attributes]) => !/\ssrc=/.test(attributes));
  assert.equal(inline.length, 1, 'one inline script, the import map');
  const [[, attributes, map]] = inline;
  assert.match(attributes, /type="importmap"/);
  const hash = `'sha256-${crypto.createHash('sha256').update(map).digest('base64')}'`;
  assert.ok(scriptSources.includes(hash), `${hash} in ${policy}`);
  assert.doesNotMatch(index.replace(/<!--[\s\S]*?-->/g, ''), /\son[a-z]+=/, 'a handler in the markup');
});

const changedFiles = ['page.js', 'view.js', 'morvilka.js', 'morvilka.wasm', 'manifest.webmanifest', 'morvilka-192.png'];

test('a change to any file the page loads names a new build', () => {
  const [built] = buildNames(siteDir);
  for (const file of changedFiles) {
    const [renamed] = stampedCopy((copy) => fs.appendFileSync(path.join(copy, file), '\n'));
    assert.notEqual(renamed, built, `a changed ${file} keeps the build's name`);
  }
});
