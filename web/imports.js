// Import a table: a CSV, TSV or TXT table of positions and their types,
// read by the program as `morvilka --import=TABLE --report=REPORT NAME.dat`
// reads it, with the snap, fill and placing chosen beside the chooser (the
// program's own defaults at first). Its codes open as a new file NAME.dat,
// not saved yet. The last choice of the grids' menu (grids.js) opens a panel
// under the bar with the chooser and the settings; after an import it shows
// that command, what the program said, and the report of where each row
// went, to save.
import { importedCodes, programFiles } from './bridge.js';
import { download, openNext } from './files.js';
import { linesShownBy, showMessage } from './messages.js';
import { canvas } from './view.js';

// The table and its report go in a folder of their own, away from the files
// being edited; it is the program's current folder while it reads the
// table, so that its messages name the table as the native run's do.
const tablesFolder = '/tables';
const chooser = document.getElementById('import');
const snapChoice = document.getElementById('import-snap');
const fillChoice = document.getElementById('import-fill');
const placingChoice = document.getElementById('import-placing');
const panel = document.getElementById('import-panel');
const reportPart = document.getElementById('import-report');
const panelParts = {
  command: document.getElementById('import-command'),
  said: document.getElementById('import-said'),
  report: document.getElementById('import-report-text'),
  save: document.getElementById('import-report-save'),
};
let shownReport = null;   // { name, bytes } of the report in the panel

const settingsChosen = () => ({
  snap: snapChoice.value,
  fill: Number(fillChoice.value),
  oneToOne: placingChoice.value === 'one-to-one',
});

// The command line that does the same natively.
function nativeCommand(tableName, reportName, settings, outputName) {
  const options = [`--import=${tableName}`];
  if (settings.snap !== '') options.push(`--snap=${settings.snap}`);
  if (settings.oneToOne) options.push('--assign=one-to-one');
  if (settings.fill >= 0) options.push(`--fill=${settings.fill}`);
  options.push(`--report=${reportName}`, outputName);
  return `morvilka ${options.join(' ')}`;
}

// The name a table's file can have in the folder, and the names made from it.
function namesFor(fileName) {
  const plain = fileName.replace(/[/\0]/g, '_');
  const table = plain === '' || plain === '.' || plain === '..' ? 'table.csv' : plain;
  const stem = table.replace(/\.[^.]*$/, '') || table;
  return { table, report: `${stem}-report.csv`, output: `${stem}.dat` };
}

// Runs the import on `bytes` in the tables folder, the program's current
// folder for the while: { codes or null, report bytes or null, lines said }.
function runImport(bytes, names, settings) {
  const folder = programFiles();
  const editingFolder = folder.cwd();
  folder.mkdirTree(tablesFolder);
  folder.chdir(tablesFolder);
  try {
    folder.writeFile(names.table, bytes);
    const { result: codes, lines } = linesShownBy(() => importedCodes(names.table, names.report, settings));
    const report = codes && folder.analyzePath(names.report).exists ? folder.readFile(names.report) : null;
    return { codes, report, lines };
  } finally {
    for (const name of [names.table, names.report]) {
      if (folder.analyzePath(name).exists) folder.unlink(name);
    }
    folder.chdir(editingFolder);
  }
}

function showOutcome(command, lines, report, reportName) {
  panelParts.command.textContent = command;
  panelParts.said.textContent = lines.join('\n');
  panelParts.said.hidden = lines.length === 0;
  panelParts.report.textContent = report ? new TextDecoder().decode(report) : '';
  panelParts.report.hidden = !report;
  panelParts.save.hidden = !report;
  shownReport = report ? { name: reportName, bytes: report } : null;
  reportPart.hidden = false;
}

// The panel shown, with the focus on its chooser.
export function showImportPanel() {
  panel.hidden = false;
  chooser.focus();
}

async function importTable(file) {
  let bytes = null;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showMessage(`The browser could not read ${file.name} (${error.message}).`);
    return;
  }
  const names = namesFor(file.name);
  const settings = settingsChosen();
  let outcome = null;
  try {
    outcome = runImport(bytes, names, settings);
  } catch (error) {
    showMessage(`The page could not hold ${names.table} in memory (${error?.message ?? error}).`);
    return;
  }
  showOutcome(nativeCommand(names.table, names.report, settings, names.output), outcome.lines, outcome.report,
    names.report);
  if (!outcome.codes) {
    showMessage(`${names.table} was not imported; the import's panel says why.`);
    return;
  }
  if (openNext({ name: names.output, bytes: outcome.codes, unsaved: true, takeOver: null })) {
    showMessage(`Imported ${names.table} as ${names.output}, not saved yet; its report is in the import's panel.`);
  }
}

export function listenForImports() {
  chooser.addEventListener('change', (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    canvas.focus();
    if (file) importTable(file);
  });
  panelParts.save.addEventListener('click', () => {
    canvas.focus();
    if (shownReport) download(shownReport.bytes, shownReport.name);
  });
  document.getElementById('import-close').addEventListener('click', () => {
    panel.hidden = true;
    canvas.focus();
  });
}
