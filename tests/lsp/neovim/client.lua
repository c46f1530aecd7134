-- Drives trapwise-lsp through Neovim's own client: diagnostics of a module of the demo project,
-- the numbered handler taken as a code action and saved, and hovers. The same edit made by
-- `trapwise-store number` on a twin of the folder must give the same bytes and the same rows.
local lsp_exe = assert(os.getenv('TRAPWISE_LSP'), 'TRAPWISE_LSP')
local store_exe = assert(os.getenv('TRAPWISE_STORE_EXE'), 'TRAPWISE_STORE_EXE')
local demo = assert(os.getenv('TRAPWISE_DEMO'), 'TRAPWISE_DEMO')
local bound = 20000

local function fail(message)
  io.stderr:write('FAIL: ' .. message .. '\n')
  os.exit(1)
end
local function check(condition, message)
  if not condition then fail(message) end
end
local function read(path)
  local f = assert(io.open(path, 'rb'))
  local bytes = f:read('a')
  f:close()
  return bytes
end
local function write(path, bytes)
  local f = assert(io.open(path, 'wb'))
  f:write(bytes)
  f:close()
end
local function run(args)
  local out = vim.fn.system(args)
  check(vim.v.shell_error == 0, table.concat(args, ' ') .. ' failed: ' .. out)
  return out
end

local function main()
local work = vim.fn.tempname()
local a, b, windows = work .. '/a', work .. '/b', work .. '/windows'
for _, dir in ipairs({ a, b, windows }) do vim.fn.mkdir(dir, 'p') end
vim.env.WINDIR = windows
vim.env.TRAPWISE_STORE = nil

-- Both folders: the demo project, a store, Customer.cls numbered (its Property Get Name gets
-- err_32767, CanOrder err_32765), and PrintInvoice given a handler by hand with err_32767: a
-- duplicate in another file.
local print_invoice = 'Public Sub PrintInvoice(ByVal number As Long)\r\n'
local print_body = '    Debug.Print "Invoice "; number\r\nEnd Sub'
for _, dir in ipairs({ a, b }) do
  for _, name in ipairs({ 'Billing.vbp', 'Customer.cls', 'frmInvoice.frm', 'modBilling.bas' }) do
    write(dir .. '/' .. name, read(demo .. '/' .. name))
  end
  run({ store_exe, 'create', dir })
  run({ store_exe, 'number', '--store', dir, '--project', 'Billing', dir .. '/Customer.cls' })
  local text = read(dir .. '/modBilling.bas')
  text = text:gsub(vim.pesc(print_invoice), print_invoice .. '    On Error GoTo err_32767\r\n', 1)
  text = text:gsub(vim.pesc(print_body), '    Debug.Print "Invoice "; number\r\n    Exit Sub\r\nerr_32767:\r\n' ..
    '    MsgBox "Refer to Error number 32767 " & Error$ , 0,"Billing"\r\nEnd Sub', 1)
  write(dir .. '/modBilling.bas', text)
end

vim.cmd('edit ++enc=cp1252 ' .. vim.fn.fnameescape(a .. '/modBilling.bas'))
local buf = vim.api.nvim_get_current_buf()
check(vim.bo.fileformat == 'dos', 'the module reads as CRLF')
vim.bo.filetype = 'vb'

local exit_code
local client_id = vim.lsp.start_client({
  name = 'trapwise',
  cmd = { lsp_exe },
  root_dir = a,
  on_exit = function(code) exit_code = code end,
})
check(client_id, 'the client starts')
vim.lsp.buf_attach_client(buf, client_id)

-- InvoiceTotal gets a handler whose number the register does not know, typed in the editor.
local function find_line(pattern)
  for i, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if l:find(pattern) then return i - 1 end
  end
  fail('no line ' .. pattern)
end
check(vim.wait(bound, function() return vim.lsp.buf_is_attached(buf, client_id) end), 'attached')
local header_end = find_line('ByVal discount As Currency%) As Currency')
vim.api.nvim_buf_set_lines(buf, header_end + 1, header_end + 1, false, { '    On Error GoTo err_4242' })
local total_end = find_line('^End Function')
vim.api.nvim_buf_set_lines(buf, total_end, total_end, false,
  { '    Exit Function', 'err_4242:', '    MsgBox "Refer to Error number 4242 " & Error$ , 0,"Billing"' })

local function diagnostics_by_code()
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local lsp = d.user_data and d.user_data.lsp or {}
    lsp = vim.tbl_extend('keep', lsp, d)
    found[lsp.code] = found[lsp.code] or {}
    table.insert(found[lsp.code], { line = d.lnum, diagnostic = lsp })
  end
  return found
end
local wanted = function()
  local found = diagnostics_by_code()
  return found.unregistered and found.duplicate and found.uncovered and found.renamed
end
check(vim.wait(bound, wanted), 'diagnostics came: ' .. vim.inspect(vim.diagnostic.get(buf)))
local found = diagnostics_by_code()
check(found.unregistered[1].line == find_line('On Error GoTo err_4242'), 'the unknown number on its statement')
check(found.unregistered[1].diagnostic.message:find('err_4242', 1, true), 'the number in the message')
check(found.unregistered[1].diagnostic.severity == vim.lsp.protocol.DiagnosticSeverity.Warning, 'a warning')
check(found.duplicate[1].line == find_line('On Error GoTo err_32767'), 'the duplicate on its statement')
local related = found.duplicate[1].diagnostic.relatedInformation
check(related and related[1].location.uri:find('Customer.cls', 1, true), 'the other file named: ' .. vim.inspect(related))
check(#found.uncovered == 1 and found.uncovered[1].line == find_line('Public Function FormatAmount'),
  'FormatAmount alone is uncovered')
check(found.uncovered[1].diagnostic.severity == vim.lsp.protocol.DiagnosticSeverity.Hint, 'uncovered is a hint')

-- The module as the user now has it is the starting point of the twin too.
vim.cmd('write')
write(b .. '/modBilling.bas', read(a .. '/modBilling.bas'))

-- The code action, from the cursor in FormatAmount's body.
vim.api.nvim_win_set_cursor(0, { find_line('FormatAmount = Format') + 1, 4 })
local params = vim.lsp.util.make_range_params()
params.context = { diagnostics = {} }
local answers = vim.lsp.buf_request_sync(buf, 'textDocument/codeAction', params, bound)
local action
for _, answer in pairs(answers or {}) do
  for _, candidate in ipairs(answer.result or {}) do
    if candidate.title == 'Insert numbered handler' then action = candidate end
  end
end
check(action, 'the action is offered: ' .. vim.inspect(answers))
local executed = vim.lsp.buf_request_sync(buf, 'workspace/executeCommand', action.command, bound)
local result = executed and executed[client_id] and executed[client_id].result
check(result and result.applied, 'the handler was applied: ' .. vim.inspect(executed))
check(result.numbers[1] == 32764, 'the next number of the project: ' .. vim.inspect(result))
vim.cmd('write')

run({ store_exe, 'number', '--store', b, '--project', 'Billing', b .. '/modBilling.bas' })
check(read(a .. '/modBilling.bas') == read(b .. '/modBilling.bas'),
  'the file as number makes it:\n' .. read(a .. '/modBilling.bas') .. '\n---\n' .. read(b .. '/modBilling.bas'))
local rows_a = run({ store_exe, 'list', '--store', a, '--format', 'tsv' })
local rows_b = run({ store_exe, 'list', '--store', b, '--format', 'tsv' })
check(rows_a == rows_b, 'the rows as number writes them:\n' .. rows_a .. '\n---\n' .. rows_b)
check(rows_a:find('FormatAmount', 1, true), 'the new row is there: ' .. rows_a)

-- Hovers: a registered number, the new one, and one the register lacks.
local function hover_at(pattern, column)
  local line = find_line(pattern)
  local answer = vim.lsp.buf_request_sync(buf, 'textDocument/hover', {
    textDocument = vim.lsp.util.make_text_document_params(),
    position = { line = line, character = column },
  }, bound)
  local h = answer and answer[client_id] and answer[client_id].result
  return h and h.contents and h.contents.value or ''
end
local registered = hover_at('On Error GoTo err_32767', 20)
check(registered:find('Name', 1, true) and registered:find('Exit Property', 1, true),
  'the row of 32767: ' .. registered)
local new = hover_at('Refer to Error number 32764', 20)
check(new:find('FormatAmount', 1, true), 'the row of the new handler: ' .. new)
local unknown = hover_at('^err_4242:', 2)
check(unknown:find('not in the register', 1, true), 'an unknown number: ' .. unknown)

vim.lsp.stop_client(client_id)
check(vim.wait(bound, function() return exit_code ~= nil end), 'the server ends')
check(exit_code == 0, 'the server ends with 0 after shutdown and exit, not ' .. tostring(exit_code))
vim.fn.delete(work, 'rf')
end

local ok, err = pcall(main)
if not ok then fail(tostring(err)) end
io.stdout:write('ok\n')
vim.cmd('qall!')
