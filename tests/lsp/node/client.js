// Drives trapwise-lsp as an editor built on the protocol's own Node libraries does: a module of
// the demo project opened and changed, its diagnostics, every bare procedure numbered by the
// source action, the edit applied and saved as Windows-1252, hovers and symbols. A twin folder
// numbered by `trapwise-store number` must end with the same bytes and rows.
'use strict';
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
let rpc;
let lsp;
try {
  rpc = require('vscode-jsonrpc/node');
  lsp = require('vscode-languageserver-protocol');
} catch (e) {
  console.error('the Node client\'s modules are missing: run scripts/install-deps');
  process.exit(77);
}

const lspExe = process.env.TRAPWISE_LSP;
const storeExe = process.env.TRAPWISE_STORE_EXE;
const demo = process.env.TRAPWISE_DEMO;
const bound = 20000;

// Windows-1252 both ways, from the decoder every Node has.
const decoder = new TextDecoder('windows-1252');
const toByte = new Map();
for (let b = 0; b < 256; b++) toByte.set(decoder.decode(Uint8Array.of(b)), b);
const decode = (bytes) => decoder.decode(bytes);
const encode = (text) => Buffer.from([...text].map((c) => {
  assert.ok(toByte.has(c), `no byte for ${c}`);
  return toByte.get(c);
}));

function store(...args) {
  return execFileSync(storeExe, args, { encoding: 'utf8' });
}

function offsetOf(text, position) {
  let offset = 0;
  for (let line = 0; line < position.line; line++) {
    const lf = text.indexOf('\n', offset);
    offset = lf < 0 ? text.length : lf + 1;
  }
  return offset + position.character; // UTF-16, as the server was told
}

function applyEdits(text, edits) {
  const sorted = edits.map((e, i) => ({ e, i })).sort((a, b) =>
    offsetOf(text, b.e.range.start) - offsetOf(text, a.e.range.start) || b.i - a.i);
  for (const { e } of sorted) {
    text = text.slice(0, offsetOf(text, e.range.start)) + e.newText + text.slice(offsetOf(text, e.range.end));
  }
  return text;
}

function waitFor(condition, what) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = () => {
      const value = condition();
      if (value) return resolve(value);
      if (Date.now() - started > bound) return reject(new Error(`gave up waiting for ${what}`));
      setImmediate(poll);
    };
    poll();
  });
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trapwise-node-'));
  const [a, b, windows] = ['a', 'b', 'windows'].map((d) => path.join(work, d));
  for (const d of [a, b, windows]) fs.mkdirSync(d);
  const env = { ...process.env, WINDIR: windows };
  delete env.TRAPWISE_STORE;
  process.env.WINDIR = windows;
  delete process.env.TRAPWISE_STORE;

  for (const dir of [a, b]) {
    for (const name of ['Billing.vbp', 'Customer.cls', 'frmInvoice.frm', 'modBilling.bas']) {
      fs.copyFileSync(path.join(demo, name), path.join(dir, name));
    }
    store('create', dir);
    store('number', '--store', dir, '--project', 'Billing', path.join(dir, 'Customer.cls'));
  }
  const file = path.join(a, 'modBilling.bas');
  const uri = `file://${file}`;
  let text = decode(fs.readFileSync(file));

  const child = spawn(lspExe, [], { cwd: work, env, stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin));
  let diagnostics = null;
  connection.onNotification(lsp.PublishDiagnosticsNotification.type, (p) => {
    if (p.uri === uri) diagnostics = p.diagnostics;
  });
  connection.onNotification(lsp.ShowMessageNotification.type, () => {});
  connection.onRequest(lsp.ApplyWorkspaceEditRequest.type, (p) => {
    text = applyEdits(text, p.edit.changes[uri]);
    version += 1;
    connection.sendNotification(lsp.DidChangeTextDocumentNotification.type,
      { textDocument: { uri, version }, contentChanges: [{ text }] });
    return { applied: true };
  });
  connection.listen();
  let version = 1;

  const init = await connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: `file://${a}`, capabilities: {},
    workspaceFolders: [{ uri: `file://${a}`, name: 'a' }],
  });
  assert.equal(init.capabilities.positionEncoding, 'utf-16');
  connection.sendNotification(lsp.InitializedNotification.type, {});
  connection.sendNotification(lsp.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'vb', version, text } });

  // Typed in the editor: InvoiceTotal with a number the register lacks, PrintInvoice with the
  // number Customer.cls's Property Get Name holds.
  text = text
    .replace('As Currency) As Currency\r\n', 'As Currency) As Currency\r\n    On Error GoTo err_4242\r\n')
    .replace('    InvoiceTotal = Round(gross, 2)\r\n', '    InvoiceTotal = Round(gross, 2)\r\n    Exit Function\r\n' +
      'err_4242:\r\n    MsgBox "Refer to Error number 4242 " & Error$ , 0,"Billing"\r\n')
    .replace('Public Sub PrintInvoice(ByVal number As Long)\r\n',
      'Public Sub PrintInvoice(ByVal number As Long)\r\n    On Error GoTo err_32767\r\n')
    .replace('    Debug.Print "Invoice "; number\r\n', '    Debug.Print "Invoice "; number\r\n    Exit Sub\r\n' +
      'err_32767:\r\n    MsgBox "Refer to Error number 32767 " & Error$ , 0,"Billing"\r\n');
  version += 1;
  connection.sendNotification(lsp.DidChangeTextDocumentNotification.type,
    { textDocument: { uri, version }, contentChanges: [{ text }] });
  const lines = () => text.split('\r\n');
  const lineOf = (needle) => lines().findIndex((l) => l.includes(needle));

  const codes = await waitFor(() => diagnostics && new Set(diagnostics.map((d) => d.code)).has('unregistered') &&
    diagnostics, 'the diagnostics of the change');
  const byCode = (code) => codes.filter((d) => d.code === code);
  assert.equal(byCode('unregistered')[0].range.start.line, lineOf('On Error GoTo err_4242'));
  assert.match(byCode('unregistered')[0].message, /err_4242/);
  assert.equal(byCode('duplicate')[0].range.start.line, lineOf('On Error GoTo err_32767'));
  assert.match(byCode('duplicate')[0].relatedInformation[0].location.uri, /Customer\.cls$/);
  assert.deepEqual(byCode('uncovered').map((d) => d.range.start.line), [lineOf('Public Function FormatAmount')]);
  assert.equal(byCode('uncovered')[0].severity, lsp.DiagnosticSeverity.Hint);

  fs.writeFileSync(file, encode(text));
  fs.copyFileSync(file, path.join(b, 'modBilling.bas'));

  const actions = await connection.sendRequest(lsp.CodeActionRequest.type, {
    textDocument: { uri }, range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
    context: { diagnostics: [], only: ['source'] },
  });
  assert.deepEqual(actions.map((x) => x.title), ['Number every bare procedure in this file']);
  const result = await connection.sendRequest(lsp.ExecuteCommandRequest.type, actions[0].command);
  assert.deepEqual(result, { applied: true, numbers: [32764] });
  fs.writeFileSync(file, encode(text));

  store('number', '--store', b, '--project', 'Billing', path.join(b, 'modBilling.bas'));
  assert.ok(fs.readFileSync(file).equals(fs.readFileSync(path.join(b, 'modBilling.bas'))), 'the bytes of number');
  assert.equal(store('list', '--store', a, '--format', 'tsv'), store('list', '--store', b, '--format', 'tsv'));

  const hover = async (needle, column) => (await connection.sendRequest(lsp.HoverRequest.type,
    { textDocument: { uri }, position: { line: lineOf(needle), character: column } }))?.contents.value ?? '';
  assert.match(await hover('On Error GoTo err_32764', 5), /FormatAmount[\s\S]*Exit Function/);
  assert.match(await hover('On Error GoTo err_32767', 5), /Name[\s\S]*Exit Property/);
  assert.match(await hover('err_4242:', 1), /not in the register/);

  const symbols = await connection.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri } });
  assert.deepEqual(symbols.map((s) => [s.name, s.kind]), [['InvoiceTotal', lsp.SymbolKind.Function],
    ['PrintInvoice', lsp.SymbolKind.Method], ['FormatAmount', lsp.SymbolKind.Function]]);
  const found = await connection.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: '32767' });
  assert.deepEqual(found.map((s) => s.location.uri.replace(/.*\//, '')).sort(), ['Customer.cls', 'modBilling.bas']);

  await connection.sendRequest(lsp.ShutdownRequest.type);
  connection.sendNotification(lsp.ExitNotification.type);
  assert.equal(await exited, 0);
  connection.dispose();
  fs.rmSync(work, { recursive: true });
  console.log('ok');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
