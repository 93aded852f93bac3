// Page interface of the file-system plug-in. Contents cross the channel as
// arrays of byte values; readFile gives them back as a Uint8Array.
(function () {
  'use strict';
  const host = window.__SORN__;
  if (!host) return;
  const call = (command, args) => host.core.invoke('plugin:fs|' + command, args);
  const bytes = (data) => Array.from(data);
  host.fs = Object.freeze({
    copyFile: (fromPath, toPath) => call('copy_file', { fromPath, toPath }),
    exists: (path) => call('exists', { path }),
    mkdir: (path, options) => call('mkdir', { path, options }),
    open: (path, options) => call('open', { path, options }),
    readDir: (path) => call('read_dir', { path }),
    readFile: (path) => call('read_file', { path }).then((data) => Uint8Array.from(data)),
    remove: (path, options) => call('remove', { path, options }),
    rename: (oldPath, newPath) => call('rename', { oldPath, newPath }),
    write: (rid, data) => call('write', { rid, data: bytes(data) }),
    writeFile: (path, data, options) => call('write_file', { path, data: bytes(data), options }),
  });
})();
