// The page's side of the web bridge (platform/web/bridge.js) in a stand-in browser: a picture is
// shared where the browser shares files and downloaded otherwise, a cancelled or refused share
// still leaves the picture with the grown-up, the link opens in a tab of its own, and the
// install prompt is shown once, only when the browser offered one.
//   node --test tests/game/bridge_js.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../platform/web/bridge.js'), 'utf8');

// A page with bridge.js loaded. `share`: undefined (no Web Share), or what navigator.share does.
function page({ share, files = { '/data/3.png': [137, 80, 78, 71] }, tab = {} } = {}) {
  const seen = { downloads: [], shared: [], told: [], opened: [] };
  const listeners = {};
  const window = {
    addEventListener: (name, fn) => { listeners[name] = fn; },
    open: (url, target) => { seen.opened.push([url, target]); return tab; },
  };
  const document = {
    documentElement: { style: {} },
    body: { appendChild: () => {} },
    createElement: () => {
      const a = { style: {}, click: () => seen.downloads.push(a.download), remove: () => {} };
      return a;
    },
  };
  const navigator = share === undefined ? {} : {
    canShare: ({ files: list }) => list.length === 1,
    share: (data) => { seen.shared.push(data.files[0].name); return share(); },
  };
  const Module = {
    FS: { readFile: (path) => { if (!(path in files)) throw new Error('ENOENT'); return Uint8Array.from(files[path]); } },
    _eyeclinic_bridge_mail_downloaded: () => {},
    ccall: (name, _ret, _types, args) => seen.told.push([name, ...args]),
  };
  class File { constructor(parts, name) { this.parts = parts; this.name = name; } }
  const context = vm.createContext({
    window, document, navigator, Module, File, console: { error: () => {} },
    URL: { createObjectURL: () => 'blob:picture', revokeObjectURL: () => {} },
    setTimeout: () => {},
  });
  vm.runInContext(source, context);
  return { bridge: window.eyeclinicBridge, seen, listeners };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
const refusal = (name) => () => Promise.reject(Object.assign(new Error(name), { name }));

test('a saved picture is downloaded, or shared where the browser shares files, and never lost', async () => {
  const cases = [
    { what: 'no Web Share', share: undefined, shared: [], downloads: ['Eye Clinic 3.png'] },
    { what: 'shared', share: () => Promise.resolve(), shared: ['Eye Clinic 3.png'], downloads: [] },
    { what: 'share cancelled', share: refusal('AbortError'), shared: ['Eye Clinic 3.png'], downloads: ['Eye Clinic 3.png'] },
    { what: 'share refused', share: refusal('NotAllowedError'), shared: ['Eye Clinic 3.png'], downloads: ['Eye Clinic 3.png'] },
  ];
  for (const c of cases) {
    const { bridge, seen } = page({ share: c.share });
    assert.equal(bridge.savePicture('/data/3.png', 'Eye Clinic 3.png'), true, c.what);
    await settle();
    assert.deepEqual(seen.shared, c.shared, c.what);
    assert.deepEqual(seen.downloads, c.downloads, c.what);
  }
  const { bridge, seen } = page({ share: undefined });
  assert.equal(bridge.savePicture('/data/missing.png', 'Eye Clinic 9.png'), false);
  assert.deepEqual(seen.downloads, []);
});

test('mail shares the picture, else downloads it for the game to say so', async () => {
  const cases = [
    { what: 'no Web Share', share: undefined, route: 'downloaded', downloads: ['Eye Clinic.png'], told: [] },
    { what: 'shared', share: () => Promise.resolve(), route: 'shared', downloads: [], told: [] },
    { what: 'share cancelled', share: refusal('AbortError'), route: 'shared', downloads: [], told: [] },
    { what: 'share refused', share: refusal('NotAllowedError'), route: 'shared', downloads: ['Eye Clinic.png'],
      told: [['eyeclinic_bridge_mail_downloaded', 'Eye Clinic.png']] },
  ];
  for (const c of cases) {
    const { bridge, seen } = page({ share: c.share, files: { '/data/screen.png': [1] } });
    assert.equal(bridge.mailPicture('/data/screen.png', 'Eye Clinic.png'), c.route, c.what);
    await settle();
    assert.deepEqual(seen.downloads, c.downloads, c.what);
    assert.deepEqual(seen.told, c.told, c.what);
  }
  assert.equal(page().bridge.mailPicture('/data/none.png', 'Eye Clinic.png'), '');
});

test('the link opens in a new tab cut off from the game, and a blocked tab is said', () => {
  const tab = { opener: 'the game' };
  const open = page({ tab });
  assert.equal(open.bridge.openInNewTab('https://www.moxel.com/'), true);
  assert.deepEqual(open.seen.opened, [['https://www.moxel.com/', '_blank']]);
  assert.equal(tab.opener, null);
  assert.equal(page({ tab: null }).bridge.openInNewTab('https://www.moxel.com/'), false);
});

test("the browser's install prompt is used once, and only when it offered one", () => {
  const { bridge, listeners } = page();
  assert.equal(bridge.promptInstall(), false);
  let prompted = 0;
  let defaultPrevented = false;
  listeners.beforeinstallprompt({ preventDefault: () => { defaultPrevented = true; }, prompt: () => { ++prompted; } });
  assert.equal(defaultPrevented, true);
  assert.equal(bridge.promptInstall(), true);
  assert.equal(bridge.promptInstall(), false);
  assert.equal(prompted, 1);
});
