// Page interface of the dialog plug-in.
(function () {
  'use strict';
  const host = window.__SORN__;
  if (!host) return;
  host.dialog = Object.freeze({
    open(options) {
      return host.core.invoke('plugin:dialog|open', { options: options || {} });
    },
    save(options) {
      return host.core.invoke('plugin:dialog|save', { options: options || {} });
    },
  });
})();
