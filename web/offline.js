// Offline use and updates: the service worker (sw.js) keeps the page's
// files, so that after one visit the page opens from its copy at once and
// works with the server gone. Meanwhile the page asks the server for a new
// build; once a new build's worker has its copy and takes over, the page
// says so and offers to reload into it (this tab runs on with the build it
// has: the new worker keeps the copy of the build before it).
const updateOffer = document.getElementById('update');

function offerUpdate() {
  const reload = updateOffer.querySelector('button');
  updateOffer.hidden = false;
  reload.disabled = false;
  reload.addEventListener('click', () => location.reload(), { once: true });
}

export async function keepForOffline() {
  if (!navigator.serviceWorker || location.protocol === 'file:') return;
  // A worker that takes over a page some worker served is a new build's;
  // on the first visit the first worker takes over a page none served.
  if (navigator.serviceWorker.controller) {
    navigator.serviceWorker.addEventListener('controllerchange', offerUpdate, { once: true });
  }
  try {
    const registration = await navigator.serviceWorker.register('sw.js');
    // The background check for a new build, now that the chart is painted;
    // with no server there is none to find.
    if (navigator.serviceWorker.controller) registration.update().catch(() => {});
  } catch (error) {
    console.log(`No offline copy: ${error.message}`);
  }
}
