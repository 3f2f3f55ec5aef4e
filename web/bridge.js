// The page side of the host bridge. Load after quillrake:/qtwebchannel/qwebchannel.js.
//
//   api()            null until the view has connected the host, then an object with one
//                    function per host method; each returns a promise of the method's JSON
//                    result, rejected with an Error carrying the host's message.
//   onBridgeReady(f) calls f(api()) once the bridge is ready (at once when it already is).
//   "bridgeready"    fired once on window when the bridge becomes ready.
(function () {
  'use strict';
  let ready = null;
  window.api = () => ready;
  window.onBridgeReady = (fn) => {
    if (ready) {
      fn(ready);
    } else {
      window.addEventListener('bridgeready', () => fn(ready), {once: true});
    }
  };
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;  // a window without a host
  new QWebChannel(qt.webChannelTransport, (channel) => {
    const host = channel.objects.host;
    if (!host) return;
    const pending = new Map();
    let nextId = 1;
    host.answered.connect((id, ok, text) => {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) {
        call.resolve(JSON.parse(text));
      } else {
        call.reject(new Error(text));
      }
    });
    const proxy = {};
    for (const name of host.methods) {
      proxy[name] = (...args) => new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, {resolve, reject});
        host.call(id, name, JSON.stringify(args));
      });
    }
    ready = Object.freeze(proxy);
    window.dispatchEvent(new Event('bridgeready'));
  });
})();
