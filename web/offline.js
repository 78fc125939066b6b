// Offline use: the service worker (sw.js) keeps the page's files, so that
// after one visit the page loads and works with the server gone.
export function keepForOffline() {
  if (!navigator.serviceWorker || location.protocol === 'file:') return;
  navigator.serviceWorker.register('sw.js').catch((error) => {
    console.log(`No offline copy: ${error.message}`);
  });
}
