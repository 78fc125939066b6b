// Local storage where the browser allows it. A browser can refuse site data
// altogether (SecurityError on every access) or be full (QuotaExceededError
// on a write): the page then works on without it, and says so once, since
// codes not saved are then lost when the page is left.
import { showMessage } from './messages.js';

export const storage = {
  refusal: null,                       // the first error, once said

  // What `use` makes of local storage, or `fallback` when the browser refuses.
  guarded(use, fallback) {
    try {
      const area = window.localStorage;
      if (area) return use(area);
      this.refused(null);
      return fallback;
    } catch (error) {
      this.refused(error);
      return fallback;
    }
  },

  get(key) { return this.guarded((area) => area.getItem(key), null); },
  // Whether the value is stored.
  set(key, value) {
    return this.guarded((area) => {
      area.setItem(key, value);
      return true;
    }, false);
  },
  remove(key) { this.guarded((area) => area.removeItem(key), undefined); },
  keys() { return this.guarded((area) => Array.from({ length: area.length }, (_, index) => area.key(index)), []); },

  refused(error) {
    if (this.refusal) return;
    this.refusal = error ?? new Error('no local storage');
    const why = error?.name === 'QuotaExceededError' ? 'the browser\'s storage for this page is full'
      : 'the browser keeps no data for this page';
    showMessage(`Codes not saved cannot be kept for a reload (${why}): save before leaving the page.`);
  },
};
