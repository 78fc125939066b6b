// Loading the program: its wasm file fetched (index.html preloads it) and
// compiled from the start (this module comes first in site/page.js), while
// the rest of the page and morvilka.js still load and run, then
// morvilka.js, which is handed the compiled module when it asks for it. Whatever fails is said on the page, so that it is never
// left blank. From a file:// address nothing loads; index.html's own
// script says why.
import { showMessage } from './messages.js';

// The build's name, from this module's address (load.js?v=BUILD): the
// program's files are asked for under it too, so that the service worker
// serves them from its copy of that build.
const buildQuery = new URL(import.meta.url).search;
const servedPage = location.protocol !== 'file:';

// The compiled module, or null where the program cannot run (loadProgram
// says why).
const compiledProgram = !servedPage || typeof WebAssembly !== 'object' ? null
  : fetch(`morvilka.wasm${buildQuery}`, { credentials: 'same-origin' }).then((response) => {
    if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText}`);
    return response.headers.get('content-type') === 'application/wasm'
      ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  });

const loadFailure = (what) => showMessage(`The program could not be loaded: ${what}. Reload the page to try again.`);

// Starts the program's runtime on `runtime`, the object Module it looks for.
export function loadProgram(runtime) {
  if (!servedPage) return;
  if (typeof WebAssembly !== 'object') {
    loadFailure('this browser runs no WebAssembly');
    return;
  }
  // Instantiated once morvilka.js has the imports.
  runtime.instantiateWasm = (imports, receive) => {
    compiledProgram.then((module) => WebAssembly.instantiate(module, imports).then((instance) => ({ instance, module })))
      .then(({ instance, module }) => receive(instance, module),
        (error) => loadFailure(`morvilka.wasm (${error?.message ?? error})`));
    return {};
  };
  runtime.onAbort = (what) => showMessage(`The program stopped: ${what}. Reload the page to start it again.`);
  const script = document.createElement('script');
  script.src = `morvilka.js${buildQuery}`;
  script.addEventListener('error', () => loadFailure('morvilka.js did not arrive'));
  document.body.append(script);
}
