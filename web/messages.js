// The page's lines: what the program writes (its standard output and error)
// and what the page itself has to say, newest last, the last four shown in
// the bar's log (a live region: a screen reader reads each new line).
const messages = document.getElementById('messages');

export function showMessage(text) {
  console.log(text);
  const lines = (messages.textContent ? messages.textContent.split('\n') : []).concat(String(text));
  messages.textContent = lines.slice(-4).join('\n');
}
