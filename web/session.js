// The run of the editor the page has going: the file it edits and how the
// run came about ({ words, name, unsaved, takeOver, goesOn }, see nextRun in
// files.js), and whether it runs. files.js starts the runs, recovery.js
// keeps what they leave unsaved.
export const newFileName = 'new.dat';

export const session = {
  run: { words: 1, name: newFileName, unsaved: false },
  running: false,
};
