// Offline use and updates: the service worker (sw.js) keeps the page's
// files, so that after one visit the page opens from its copy at once and
// works with the server gone. When the browser has found a new build on the
// server and its worker is ready, the page says so and offers to reload
// into it; the worker takes over only then (see sw.js).
const updateOffer = document.getElementById('update');
const takeOver = 'take over';

// A worker that has its copy and waits: the offer to reload into it.
function offerUpdate(waiting) {
  const reload = updateOffer.querySelector('button');
  updateOffer.hidden = false;
  reload.disabled = false;
  reload.addEventListener('click', () => {
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
    waiting.postMessage(takeOver);
  }, { once: true });
}

// Offers the update once a worker installing now has its copy.
function whenInstalled(worker) {
  worker.addEventListener('statechange', () => {
    if (worker.state === 'installed' && navigator.serviceWorker.controller) offerUpdate(worker);
  });
}

export async function keepForOffline() {
  if (!navigator.serviceWorker || location.protocol === 'file:') return;
  try {
    const registration = await navigator.serviceWorker.register('sw.js');
    if (registration.waiting && navigator.serviceWorker.controller) offerUpdate(registration.waiting);
    if (registration.installing) whenInstalled(registration.installing);
    registration.addEventListener('updatefound', () => whenInstalled(registration.installing));
    // The background check for a new build, now that the chart is painted;
    // with no server there is none to find.
    if (navigator.serviceWorker.controller) registration.update().catch(() => {});
  } catch (error) {
    console.log(`No offline copy: ${error.message}`);
  }
}
