// What the page says when its program cannot even begin: browsers run no
// module from a file:// address, and without page.js nothing else could say
// that it did not arrive. A plain script of its own, before the modules, as
// the page's Content-Security-Policy lets no script stand in index.html.
'use strict';

(() => {
  const messages = document.getElementById('messages');
  if (location.protocol === 'file:') {
    messages.textContent = 'This page was opened as a file, and browsers do not run the program from files. ' +
      'Serve its folder with a web server instead: scripts/web.sh builds the page and serves it on ' +
      'http://127.0.0.1:8000/ (any static web server will do).';
    return;
  }
  // A script's error does not bubble; the document hears it on its way down.
  document.addEventListener('error', (event) => {
    const { target } = event;
    if (!(target instanceof HTMLScriptElement) || target.type !== 'module') return;
    messages.textContent = 'The program could not be loaded: page.js did not arrive. Reload the page to try again.';
  }, true);
})();
