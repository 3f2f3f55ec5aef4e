// Hand Details: the texts arrive as JSON and go in as text, never as markup.
(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('details-data').textContent);
  const $ = (id) => document.getElementById(id);
  $('header').textContent = data.header;
  $('summary').textContent = data.summary === null ? '' : data.summary;
  $('players').textContent = data.players.join('\n');
  $('raw').value = data.raw_text;

  // Clipboard access is switched on for this view: the copy command fills the clipboard from
  // its event, so an empty text is copied as well.
  function copyText(text) {
    const fillIn = (ev) => {
      ev.clipboardData.setData('text/plain', text);
      ev.preventDefault();
    };
    document.addEventListener('copy', fillIn);
    try { document.execCommand('copy'); } finally { document.removeEventListener('copy', fillIn); }
  }

  $('copy').addEventListener('click', () => copyText(data.copy_text));
  $('close').addEventListener('click', () => {
    const bridge = typeof window.api === 'function' ? window.api() : null;
    if (bridge && typeof bridge.close === 'function') bridge.close().catch(() => {});
  });
})();
