// Recovery: codes not known to be saved are kept in local storage, one
// entry { name, bytes, downloaded } per file of each tab, under
// recoveryKeyPrefix + tab + '.' + name, so that a reload or a closed tab can
// bring them back. A tab writes only its own entries, so two tabs never
// overwrite each other's, and holds the lock of its name while it is open;
// the entries of a tab are offered back once its lock is free, that is once
// it is gone.
import { codesNow } from './bridge.js';
import { bytesToText, sameBytes, textToBytes } from './bytes.js';
import { showMessage } from './messages.js';
import { session } from './session.js';
import { storage } from './storage.js';
import { canvas } from './view.js';

const recoveryKeyPrefix = 'morvilka.unsaved.';
const olderRecoveryKey = 'morvilka.unsaved';   // the one entry earlier pages kept
const restoreOffer = document.getElementById('restore');
const offerTemplate = document.getElementById('offer');

const tabId = window.crypto?.randomUUID?.() ?? `${Date.now().toString(36)}${Math.random().toString(36).slice(2)}`;
const tabLockName = (tab) => `morvilka.tab.${tab}`;
const recoveryKey = (name) => `${recoveryKeyPrefix}${tabId}.${name}`;

export const codesState = {
  savedCodes: null,                    // the bytes the file of this run holds (Uint8Array)
  notedCodes: null,                    // the codes at the last frame of this run
  unsaved: false,
  unsavedEntry: null,                  // { name, codes } of this run while they are not saved
  downloadedCodes: new Map(),          // name -> bytes handed to a download not known to have arrived
  storedEntries: new Map(),            // recovery key -> the JSON this tab stored there
  offers: new Map(),                   // recovery key -> { name, bytes, downloaded } of a gone tab
  offerRows: new Map(),                // recovery key -> the offer's row on the page
  storeScheduled: false,               // a write of local storage waits for the next task
};

// A new run: its codes are noted afresh at its first frame.
export function forgetNotedCodes() {
  codesState.savedCodes = null;
  codesState.notedCodes = null;
}

// Whether there are edits to save, kept in local storage while there are:
// the bytes Esc would save now, looked at again only when they changed.
export function noteCodes() {
  const codes = codesNow();
  if (codes === null) return;
  if (codesState.notedCodes !== null && sameBytes(codes, codesState.notedCodes)) return;
  const { run } = session;
  codesState.notedCodes = codes.slice();
  if (codesState.savedCodes === null) codesState.savedCodes = run.unsaved ? new Uint8Array(0) : codesState.notedCodes;
  codesState.unsaved = run.unsaved || !sameBytes(codesState.notedCodes, codesState.savedCodes);
  codesState.unsavedEntry = codesState.unsaved ? { name: run.name, codes: codesState.notedCodes } : null;
  storeSoon();
}

// The codes of this run are saved (or dropped): no entry of them is kept.
export function codesSaved() {
  codesState.unsaved = false;
  codesState.unsavedEntry = null;
  storeCodes();
}

// Writes local storage after the frame is on the screen, not before the
// browser may paint it; leaving the page writes at once (flushStore).
function storeSoon() {
  if (codesState.storeScheduled) return;
  codesState.storeScheduled = true;
  setTimeout(flushStore, 0);
}

function flushStore() {
  if (!codesState.storeScheduled) return;
  codesState.storeScheduled = false;
  storeCodes();
}

// Local storage keeps this tab's entries: per file name, the codes of this
// run while they are not saved, else those of a download not known to
// have arrived. Writes only what changed; a write the browser refuses
// leaves the entry as it was, to be tried again with the next change.
function storeCodes() {
  const entries = new Map();
  for (const [name, bytes] of codesState.downloadedCodes) entries.set(name, { name, bytes, downloaded: true });
  if (codesState.unsavedEntry) {
    const { name, codes } = codesState.unsavedEntry;
    entries.set(name, { name, bytes: bytesToText(codes), downloaded: false });
  }
  const stored = new Map();
  for (const [name, entry] of entries) {
    const key = recoveryKey(name);
    const text = JSON.stringify(entry);
    const written = codesState.storedEntries.get(key) === text || storage.set(key, text);
    stored.set(key, written ? text : codesState.storedEntries.get(key));
  }
  for (const key of codesState.storedEntries.keys()) if (!stored.has(key)) storage.remove(key);
  codesState.storedEntries = stored;
  codesState.storeScheduled = false;
  // A restored entry is dropped once this tab keeps its codes.
  const { run } = session;
  if (run.takeOver && stored.get(recoveryKey(run.name)) !== undefined) {
    storage.remove(run.takeOver);
    run.takeOver = null;
  }
}

function storedEntry(key) {
  try {
    const entry = JSON.parse(storage.get(key));
    if (!entry || typeof entry.name !== 'string' || typeof entry.bytes !== 'string') return null;
    return { name: entry.name, bytes: entry.bytes, downloaded: entry.downloaded === true };
  } catch {
    return null;
  }
}

// The tab a recovery key belongs to; null for the older single entry.
function recoveryTab(key) {
  if (key === olderRecoveryKey || !key.startsWith(recoveryKeyPrefix)) return null;
  return key.slice(recoveryKeyPrefix.length).split('.')[0];
}

// The other tabs whose entries this one offers once they are gone, and
// what opens a restored entry.
const watching = { tabs: new Set(), open: null };

// Offers the entries of `tab` once it is gone: at once without the locks,
// which tell an open tab from a gone one, else when its lock is free.
function offerOnceGone(tab) {
  if (tab === null || tab === tabId || watching.tabs.has(tab)) return;
  watching.tabs.add(tab);
  const offerTab = () => {
    watching.tabs.delete(tab);
    for (const key of storage.keys()) if (recoveryTab(key) === tab) offer(key, watching.open);
  };
  if (navigator.locks) {
    navigator.locks.request(tabLockName(tab), offerTab).catch(offerTab);
  } else {
    offerTab();
  }
}

// Offers back the entries of every other tab, each tab's once it is gone,
// also of a tab opened after this one (whose entries it hears of as they
// are stored); `open` opens a restored entry ({ name, bytes, unsaved,
// takeOver }) and says whether it does.
export function offerLeftCodes(open) {
  watching.open = open;
  navigator.locks?.request(tabLockName(tabId), () => new Promise(() => {})).catch(() => {});
  for (const key of storage.keys()) {
    if (key === olderRecoveryKey) offer(key, open);
    offerOnceGone(recoveryTab(key));
  }
}

// Another tab stored codes: without the locks they could be offered only
// on the next visit, as that tab may still be open.
function offerLaterTabOnceGone(event) {
  if (!navigator.locks || event.key === null || event.newValue === null) return;
  offerOnceGone(recoveryTab(event.key));
}

// Offers back the entry stored under `key`, with Restore and Discard; an
// entry the same as one offered already is dropped.
function offer(key, open) {
  const entry = storedEntry(key);
  const { offers } = codesState;
  if (!entry || offers.has(key)) return;
  const same = (offered) => offered.name === entry.name && offered.bytes === entry.bytes &&
    offered.downloaded === entry.downloaded;
  if ([...offers.values()].some(same)) {
    storage.remove(key);
    return;
  }
  offers.set(key, entry);
  const row = offerTemplate.content.firstElementChild.cloneNode(true);
  row.querySelector('.offer-name').textContent = entry.name;
  row.querySelector('.offer-why').textContent = entry.downloaded
    ? 'went to a download the page could not see arrive.' : 'were not saved when the page was left.';
  row.querySelector('.offer-restore').addEventListener('click', () => {
    canvas.focus();
    if (storage.get(key) === null) {
      showMessage(`The codes of ${entry.name} were restored or discarded in another tab.`);
      withdrawOffer(key);
      return;
    }
    const request = { name: entry.name, bytes: textToBytes(entry.bytes), unsaved: true, takeOver: key };
    if (open(request)) withdrawOffer(key);
  });
  row.querySelector('.offer-discard').addEventListener('click', () => {
    canvas.focus();
    storage.remove(key);
    withdrawOffer(key);
  });
  codesState.offerRows.set(key, row);
  restoreOffer.append(row);
  restoreOffer.hidden = false;
}

function withdrawOffer(key) {
  codesState.offers.delete(key);
  codesState.offerRows.get(key)?.remove();
  codesState.offerRows.delete(key);
  restoreOffer.hidden = codesState.offers.size === 0;
}

// Another tab restored or discarded what this one offers: the offer goes too.
function withdrawOffersGoneElsewhere() {
  for (const key of [...codesState.offers.keys()]) if (storage.get(key) === null) withdrawOffer(key);
}

// The codes of a save handed to a download, which the page cannot see
// arrive, are kept until a confirmed save of the same name.
export function downloadHanded(name, bytes) { codesState.downloadedCodes.set(name, bytesToText(bytes)); }
export function saveConfirmed(name) { codesState.downloadedCodes.delete(name); }

// Leaving the page writes local storage at once, and asks first when that
// loses codes: edits not saved, or, without local storage, a download not
// known to have arrived, which is then all there is.
export function listenForLeaving() {
  window.addEventListener('beforeunload', (event) => {
    flushStore();
    const downloadsAtRisk = storage.refusal !== null && codesState.downloadedCodes.size > 0;
    if (!codesState.unsaved && !downloadsAtRisk) return;
    event.preventDefault();
    event.returnValue = '';
  });
  window.addEventListener('pagehide', flushStore);
  window.addEventListener('storage', withdrawOffersGoneElsewhere);
  window.addEventListener('storage', offerLaterTabOnceGone);
}
