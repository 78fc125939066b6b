// The page's lines: what the program writes (its standard output and error)
// and what the page itself has to say, newest last, the last four shown in
// the bar's log (a live region: a screen reader reads each new line). Full
// screen hides the bar, so there they come in a box over the chart too,
// which any key or its button closes.
const messages = document.getElementById('messages');
const notice = document.getElementById('notice');
const noticeText = document.getElementById('notice-text');

const lastFour = (shown, text) => (shown ? shown.split('\n') : []).concat(String(text)).slice(-4).join('\n');

// The lines shown while linesShownBy runs its work, or null.
let collected = null;

export function showMessage(text) {
  console.log(text);
  collected?.push(String(text));
  messages.textContent = lastFour(messages.textContent, text);
  if (document.fullscreenElement === null) return;
  noticeText.textContent = notice.hidden ? String(text) : lastFour(noticeText.textContent, text);
  notice.hidden = false;
}

// Runs `work` and returns { result, lines }: what it returned and the lines
// shown meanwhile, the program's among them.
export function linesShownBy(work) {
  const outer = collected;
  collected = [];
  try {
    return { result: work(), lines: collected };
  } finally {
    collected = outer;
  }
}

export const noticeShown = () => !notice.hidden;

export function closeNotice() {
  notice.hidden = true;
  noticeText.textContent = '';
}

export function listenForNotice() {
  document.getElementById('notice-close').addEventListener('click', () => {
    closeNotice();
    document.getElementById('screen').focus();
  });
  // Out of full screen the lines are in the bar again.
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement === null) closeNotice();
  });
}
