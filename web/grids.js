// Start from a standard grid: the menu of the program's grids (24-2, 10-2,
// ...), each for either eye. A choice opens a new file with the grid's
// pattern, the file that `morvilka --preset=NAME [--mirror] NAME-EYE.dat`
// saves, not saved yet, and says how its points were placed. Its last
// choice starts from a table instead: it opens the import's panel.
import { presetPattern, programGrids } from './bridge.js';
import { openNext } from './files.js';
import { showImportPanel } from './imports.js';
import { showMessage } from './messages.js';
import { canvas } from './view.js';

const gridChoice = document.getElementById('grid');
const eyes = [{ name: 'right', leftEye: false }, { name: 'left', leftEye: true }];

const tableChoice = 'table';

// The menu, once the program runs: a grid's name, then its eye; then a table.
export function offerGrids() {
  for (const grid of programGrids()) {
    for (const eye of eyes) {
      gridChoice.add(new Option(`${grid.name}, ${eye.name} eye (${grid.points} points)`, `${grid.name} ${eye.name}`));
    }
  }
  gridChoice.add(new Option('or import a table\u2026', tableChoice));
}

function startFromGrid(choice) {
  const [name, eyeName] = choice.split(' ');
  const eye = eyes.find((candidate) => candidate.name === eyeName);
  const pattern = presetPattern(name, eye.leftEye);
  if (!pattern) {
    showMessage(`The grid ${name} could not be placed.`);
    return;
  }
  const fileName = `${name}-${eye.name}.dat`;
  if (openNext({ name: fileName, bytes: pattern.bytes, unsaved: true, takeOver: null })) {
    showMessage(`${fileName}, ${eye.name} eye: ${pattern.said}`);
  }
}

export function listenForGrids() {
  gridChoice.addEventListener('change', () => {
    const choice = gridChoice.value;
    gridChoice.value = '';
    if (choice === tableChoice) {
      showImportPanel();
      return;
    }
    canvas.focus();
    if (choice) startFromGrid(choice);
  });
}
