// Page interface of the file-system plug-in.
(function () {
  'use strict';
  const host = window.__SORN__;
  if (!host) return;
  const call = (command, args) => host.core.invoke('plugin:fs|' + command, args);
  host.fs = Object.freeze({
    copyFile: (fromPath, toPath, options) => call('copy_file', { fromPath, toPath, options }),
    exists: (path, options) => call('exists', { path, options }),
    mkdir: (path, options) => call('mkdir', { path, options }),
    open: (path, options) => call('open', { path, options }),
    readDir: (path, options) => call('read_dir', { path, options }),
    readFile: (path, options) => call('read_file', { path, options }),
    remove: (path, options) => call('remove', { path, options }),
    rename: (oldPath, newPath, options) => call('rename', { oldPath, newPath, options }),
    write: (rid, data) => call('write', { rid, data: Array.from(data) }),
    writeFile: (path, data, options) => call('write_file', { path, data: Array.from(data), options }),
  });
})();
