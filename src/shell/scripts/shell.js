// Page interface of the child-process and URL-opening plug-in.
(function () {
  'use strict';
  const host = window.__SORN__;
  if (!host) return;
  host.shell = Object.freeze({
    open(url) {
      return host.core.invoke('plugin:shell|open', { path: String(url) });
    },
    execute(program, args, options) {
      return host.core.invoke('plugin:shell|execute', { program, args: args || [], options: options || {} });
    },
  });
})();
