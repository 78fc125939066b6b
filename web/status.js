// The status line, a live region that a screen reader reads: after every
// input, what it changed, then where the editor is or what it asks, both as
// the editing loop's last step gives them (lastStep).
import { lastStep } from './bridge.js';

const changeLine = document.getElementById('change');
const statusLine = document.getElementById('status');
// The status line's two texts, changed in place, so that only a change is read out.
const changeText = changeLine.appendChild(document.createTextNode(''));
const statusText = statusLine.appendChild(document.createTextNode(''));

// The last step shown, there to be looked at; null before the first.
export const shownStep = { step: null };

// Says what the last step did, once the inputs of an event are all taken.
export function showLastStep() {
  const step = lastStep();
  if (step === null) return;
  shownStep.step = step;
  const change = step.changeWords ? `${step.changeWords} ` : '';
  if (changeText.data !== change) changeText.data = change;
  if (statusText.data !== step.placeWords) statusText.data = step.placeWords;
}
