// The page of issn serve: a file chosen or dropped, what it is told from
// its first bytes (kind, encoding, delimiter, header) and shown to be
// changed, sent whole to /api/run with the options the server offers
// (/api/options), and what came back shown: the exit status and every
// note in words, the counts the server gives as JSON as a table and a
// chart, the problem rows filtered, in pages, downloadable as CSV. Titles
// are answered from the title lists chosen beside the file, sent with it
// as a form.
'use strict';

const $ = (id) => document.getElementById(id);
const pageSize = 50;
let offered = { options: [], delimiters: [], encodings: [], table: null, reading: [], title: false };
let chosen = null;
let problems = { columns: [], rows: [], explain: undefined };
let shownRows = [];
let page = 0;
let answerWhole = true; // the run's status below 2: no problems means none

// RFC 4180 records: quoted fields, doubled quotes, separators and line
// breaks inside quotes; a line ends with LF, CR LF or a CR alone.
// Each record knows the line it begins on (record.line), as the notes
// name it.
function parseRecords(text, separator, quoting) {
  const records = [];
  let record = [];
  let field = '';
  let quoted = false;
  let line = 1;
  record.line = line;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (c === '"') quoted = false;
      else {
        field += c;
        if (c === '\n' || (c === '\r' && text[i + 1] !== '\n')) ++line;
      }
    } else if (c === '"' && quoting && field === '') {
      quoted = true;
    } else if (c === separator) {
      record.push(field); field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      record.push(field); records.push(record); record = []; field = '';
      record.line = ++line;
    } else {
      field += c;
    }
  }
  if (field !== '' || record.length) { record.push(field); records.push(record); }
  return records;
}

// Files that are not text, told by their first bytes.
const notText = [
  [[0x89, 0x50, 0x4e, 0x47], 'a PNG image'],
  [[0xff, 0xd8, 0xff], 'a JPEG image'],
  [[0x47, 0x49, 0x46, 0x38], 'a GIF image'],
  [[0x25, 0x50, 0x44, 0x46], 'a PDF document'],
  [[0x50, 0x4b, 0x03, 0x04], 'a zip archive (a spreadsheet workbook is one: save it as CSV)'],
  [[0xd0, 0xcf, 0x11, 0xe0], 'an Office document (save it as CSV)'],
];

function startsWith(bytes, signature) {
  return signature.every((b, i) => bytes[i] === b);
}

// What the bytes are: {binary} for a file that is not text, else the
// encoding they are read in.
function encodingOf(bytes) {
  for (const [signature, words] of notText)
    if (startsWith(bytes, signature)) return { binary: words };
  if (startsWith(bytes, [0xff, 0xfe]) || startsWith(bytes, [0xfe, 0xff])) return { encoding: 'UTF-16' };
  if (bytes.includes(0)) return { binary: 'a file of binary data' };
  // A character cut by the 64 KiB read is no fault of the file.
  let end = bytes.length;
  while (end > 0 && end > bytes.length - 4 && (bytes[end - 1] & 0xc0) === 0x80) --end;
  if (end > 0 && bytes[end - 1] >= 0xc0) --end;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(0, end));
    return { encoding: 'UTF-8' };
  } catch (e) {
    return { encoding: 'windows-1252' };
  }
}

// The name TextDecoder knows an encoding by; UTF-16 by its byte order mark.
function decoderName(encoding, bytes) {
  if (/^utf-?16$/i.test(encoding)) return bytes && startsWith(bytes, [0xfe, 0xff]) ? 'utf-16be' : 'utf-16le';
  if (/^macintosh$/i.test(encoding)) return 'macintosh';
  return encoding.toLowerCase();
}

function decode(bytes, encoding) {
  try {
    return new TextDecoder(decoderName(encoding, bytes)).decode(bytes).replace(/^\uFEFF/, '');
  } catch (e) {
    return new TextDecoder('utf-8').decode(bytes).replace(/^\uFEFF/, '');
  }
}

// The separator the first line holds most of, outside quotes.
function delimiterOf(firstLine) {
  let best = ',';
  let most = 0;
  for (const separator of [',', ';', '\t', '|']) {
    const count = parseRecords(firstLine, separator, true)[0]?.length - 1 || 0;
    if (count > most) { most = count; best = separator; }
  }
  return best;
}

function kindOf(name, bytes, head) {
  const lower = name.toLowerCase();
  const firstLine = head.split(/\r\n|\r|\n/)[0];
  if (/\.(mrc|marc|iso|dat)$/.test(lower) || head.startsWith('<?xml') || head.includes('<record')
      || bytes.includes(0x1d))
    return 'marc';
  if (/\t/.test(firstLine) && /print_identifi|online_identifi/i.test(firstLine)) return 'kbart';
  const separator = delimiterOf(firstLine);
  if (separator === '\t' || lower.endsWith('.tsv')) return 'tsv';
  if (lower.endsWith('.csv') || (separator !== ',' && firstLine.includes(separator))) return 'csv';
  if (/,/.test(firstLine) && /issn/i.test(firstLine)) return 'csv';
  return 'lines';
}

function delimiterCharacter(value) {
  return value === 'tab' ? '\t' : value;
}

function optionValue(parameter) {
  const control = $(`option-${parameter}`);
  if (!control) return '';
  return control.type === 'checkbox' ? (control.checked ? '1' : '') : control.value;
}

// The options the server offers for this kind of file (and command).
function offeredFor(kind) {
  const records = kind === 'marc' || kind === 'kbart';
  return offered.options.filter((o) => o.kinds.split(' ').includes(kind)
    && (records || !o.command || o.command === $('command').value));
}

// The options the server offers for this kind of file, as controls.
function showOptions(kind) {
  const box = $('options');
  const kept = {};
  box.querySelectorAll('input, select').forEach((c) => { kept[c.id] = c.type === 'checkbox' ? c.checked : c.value; });
  box.textContent = '';
  const fixing = $('mend').checked;
  offeredFor(kind).forEach((option) => {
    const id = `option-${option.parameter}`;
    const row = document.createElement('div');
    row.className = 'row';
    const label = document.createElement('label');
    label.htmlFor = id;
    if (option.type === 'text') {
      label.textContent = option.label;
      const input = document.createElement('input');
      input.type = 'text';
      input.id = id;
      input.value = kept[id] || '';
      row.append(label, input);
    } else if (option.type === 'flag') {
      const input = document.createElement('input');
      input.type = 'checkbox';
      input.id = id;
      input.checked = !!kept[id];
      input.disabled = option.needsFix && !fixing;
      label.append(input, ' ' + option.label);
      row.append(label);
    } else {
      label.textContent = option.label;
      const select = document.createElement('select');
      select.id = id;
      const choices = option.type === 'delimiter' ? offered.delimiters : offered.encodings;
      choices.forEach((choice) => {
        const item = document.createElement('option');
        item.value = choice.value;
        item.textContent = choice.words;
        select.append(item);
      });
      const detected = option.type === 'delimiter'
        ? (chosen.delimiter === '\t' ? 'tab' : chosen.delimiter) : chosen.encoding;
      // The value chosen before, else the one told from the file, else the first.
      const wanted = kept[id] !== undefined ? kept[id] : detected;
      select.value = choices.some((c) => c.value === wanted) ? wanted : choices[0].value;
      const told = document.createElement('span');
      told.className = 'hint';
      told.textContent = ` (told from the file: ${choices.find((c) => c.value === detected)?.words || detected})`;
      select.addEventListener('change', showColumns);
      row.append(label, select, told);
    }
    box.append(row);
  });
  $('options-row').hidden = !box.childElementCount;
}

// The header, read with the delimiter and encoding chosen.
function headerOf(kind) {
  const separator = kind === 'csv' || kind === 'tsv'
    ? delimiterCharacter(optionValue('delimiter') || (kind === 'csv' ? ',' : 'tab')) : '\t';
  const text = decode(chosen.bytes, optionValue('encoding') || chosen.encoding);
  return parseRecords(text.split(/\r\n|\r|\n/)[0] || '', separator, true)[0] || [];
}

function showColumns() {
  const kind = $('kind').value;
  const box = $('columns');
  const ticked = new Set([...box.querySelectorAll('input:checked')].map((c) => c.dataset.name));
  box.textContent = '';
  if (!(kind === 'csv' || kind === 'tsv')) return;
  const header = headerOf(kind);
  const wanted = $('command').value === 'title' ? /title|journal|source|serial|revue|zeitschrift/i : /issn/i;
  const guess = header.some((n) => wanted.test(n));
  header.forEach((name, i) => {
    const label = document.createElement('label');
    const input = document.createElement('input');
    input.type = 'checkbox';
    // A name the header holds once is given by name, else by number.
    const once = name !== '' && header.indexOf(name) === header.lastIndexOf(name) && !/^\d+$/.test(name);
    input.value = once ? name : String(i + 1);
    input.dataset.name = name;
    input.dataset.index = String(i);
    input.checked = ticked.size ? ticked.has(name) : guess ? wanted.test(name) : i === 0;
    label.append(input, ` ${i + 1}: ${name === '' ? '(no name)' : name}`);
    box.append(label);
  });
  chosen.headerLength = header.length;
}

// Whether the run is title's, on lines or records (marc and kbart have
// commands of their own).
function titlesAsked(kind) {
  return $('command').value === 'title' && !(kind === 'marc' || kind === 'kbart');
}

// What the command asks for: title lists beside the file, and columns of
// titles rather than of ISSNs.
function showCommand() {
  const titles = titlesAsked($('kind').value);
  $('titles-row').hidden = !titles;
  $('columns-legend').textContent = `Columns holding ${titles ? 'titles' : 'ISSNs'} (by number, as the header reads with the settings above)`;
}

function showTitles() {
  const lists = [...$('titles').files];
  $('titles-chosen').textContent = lists.length
    ? `Chosen: ${lists.map((f) => f.name).join(', ')}` : 'None chosen yet.';
}

function showSettings() {
  const kind = $('kind').value;
  const records = kind === 'csv' || kind === 'tsv';
  $('command-row').hidden = kind === 'marc' || kind === 'kbart';
  showCommand();
  $('mend-row').hidden = !(kind === 'marc' || kind === 'kbart');
  $('columns-row').hidden = !records;
  showOptions(kind);
  showColumns();
}

async function choose(file) {
  if (!file) return;
  const bytes = new Uint8Array(await file.slice(0, 65536).arrayBuffer());
  const told = encodingOf(bytes);
  $('results').hidden = true;
  $('error').hidden = true;
  if (told.binary) {
    chosen = null;
    $('settings').hidden = true;
    return fail(`${file.name} is ${told.binary}, not a file of text: choose a file of lines, CSV or TSV, a KBART list or MARC records.`);
  }
  const head = decode(bytes, told.encoding);
  chosen = { file, bytes, encoding: told.encoding, delimiter: delimiterOf(head.split(/\r\n|\r|\n/)[0] || '') };
  $('kind').value = kindOf(file.name, bytes, head);
  $('settings').hidden = false;
  showSettings();
}

function fail(message) {
  $('error').textContent = message;
  $('error').hidden = false;
  $('progress-box').hidden = true;
  $('answer').disabled = false;
}

function send() {
  if (!chosen) return;
  const kind = $('kind').value;
  const parameters = new URLSearchParams();
  const lists = [...$('titles').files];
  const titles = titlesAsked(kind);
  if (titles && !lists.length) return fail('Choose the title lists to match the titles in.');
  if (kind === 'marc' || kind === 'kbart') {
    parameters.set('command', kind);
    if ($('mend').checked) parameters.set('fix', '1');
  } else {
    parameters.set('command', $('command').value);
    parameters.set('format', kind);
    const ticked = [...document.querySelectorAll('#columns input:checked')];
    ticked.forEach((c) => parameters.append('column', c.value));
    // A name the header holds twice would name two columns' answers alike:
    // each is named after its column's number too.
    if (ticked.some((c) => c.value !== c.dataset.name))
      ticked.forEach((c) => parameters.append('name', c.value === c.dataset.name ? c.value
        : `${c.dataset.name || 'column'}_${c.value}`));
    if (kind !== 'lines' && !parameters.has('column'))
      return fail(`Choose the columns that hold ${titles ? 'titles' : 'ISSNs'}.`);
  }
  offeredFor(kind).forEach((option) => {
    const value = optionValue(option.parameter);
    const control = $(`option-${option.parameter}`);
    const plain = (option.type === 'encoding' && value === 'UTF-8')
      || (option.type === 'delimiter' && value === (kind === 'csv' ? ',' : 'tab'))
      || (option.type === 'text' && value.trim() === '');
    if (value && !plain && !(control && control.disabled)) parameters.set(option.parameter, value);
  });
  const request = new XMLHttpRequest();
  request.open('POST', '/api/run?' + parameters.toString());
  $('answer').disabled = true;
  $('error').hidden = true;
  $('progress-box').hidden = false;
  $('progress-label').textContent = 'Sending the file';
  $('progress').value = 0;
  request.upload.onprogress = (event) => {
    if (event.lengthComputable) $('progress').value = (100 * event.loaded) / event.total;
  };
  request.upload.onload = () => {
    $('progress-label').textContent = 'Answering it';
    $('progress').removeAttribute('value');
  };
  request.onerror = () => fail('The server could not be reached.');
  request.onload = () => {
    let answer;
    try { answer = JSON.parse(request.responseText); } catch (e) { answer = null; }
    if (!answer) return fail('The server answered something that is not JSON.');
    if (request.status !== 200) return fail(answer.error || 'The file was refused.');
    show(answer, kind, parameters).catch((e) => fail(`The answer could not be shown: ${e}`));
  };
  if (!titles) return request.send(chosen.file);
  // The lists first, then the file: each part written as it comes.
  const form = new FormData();
  lists.forEach((list) => form.append('titles', list, list.name));
  form.append('file', chosen.file, chosen.file.name);
  request.send(form);
}

// [{label, group, count}] of the server's counts: per column (where there
// are several, the column's name with each), per problem kind, and what
// the readers and the writer saw besides.
function countRows(counts) {
  if (!counts) return [];
  const rows = [];
  const several = counts.columns.length > 1;
  const records = counts.problems.length > 0 || counts.unit === 'rows';
  counts.columns.forEach((column) => {
    const group = several ? column.name : '';
    column.outcomes.forEach((o) => {
      if (records && o.kind !== 'valid') return; // the problems below count them
      rows.push({ group, label: o.kind, count: o.count });
    });
  });
  counts.problems.forEach((p) => rows.push({ group: 'problems', label: p.kind, count: p.count }));
  counts.besides.forEach((b) => rows.push({ group: 'also said', label: b.kind, count: b.count }));
  return rows;
}

function showCounts(counts) {
  const rows = countRows(counts);
  const body = $('counts-body');
  body.textContent = '';
  rows.forEach((row) => {
    const tr = document.createElement('tr');
    tr.dataset.group = row.group;
    tr.dataset.outcome = row.label;
    tr.dataset.count = String(row.count);
    [row.group, row.label, String(row.count)].forEach((text, i) => {
      const cell = document.createElement(i === 1 ? 'th' : 'td');
      if (i === 1) cell.scope = 'row';
      cell.textContent = text;
      if (i === 2) cell.className = 'number';
      tr.append(cell);
    });
    body.append(tr);
  });
  $('counts').hidden = !rows.length;
  $('read').textContent = counts ? `${counts.read} ${counts.unit} read.` : '';
  drawChart(rows.filter((r) => r.group !== 'also said'));
}

// A bar for each count, its whole label before it: the labels' column as
// wide as the longest label measured.
function drawChart(rows) {
  const chart = $('chart');
  chart.textContent = '';
  if (!rows.length) return;
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  const barHeight = 22;
  const gap = 6;
  svg.setAttribute('role', 'img');
  const words = (r) => (r.group && r.group !== 'problems' ? `${r.group}: ${r.label}` : r.label);
  svg.setAttribute('aria-label', rows.map((r) => `${words(r)} ${r.count}`).join(', '));
  chart.append(svg);
  const labels = rows.map((r, i) => {
    const label = document.createElementNS(ns, 'text');
    label.setAttribute('x', '0');
    label.setAttribute('y', String(i * (barHeight + gap) + 16));
    label.textContent = words(r);
    svg.append(label);
    return label;
  });
  const labelWidth = Math.ceil(Math.max(...labels.map((l) => l.getComputedTextLength()))) + 12;
  const most = Math.max(1, ...rows.map((r) => r.count));
  const barRoom = 360;
  rows.forEach((r, i) => {
    const y = i * (barHeight + gap);
    const width = (barRoom * r.count) / most;
    const bar = document.createElementNS(ns, 'rect');
    bar.setAttribute('x', String(labelWidth));
    bar.setAttribute('y', String(y));
    bar.setAttribute('height', String(barHeight));
    bar.setAttribute('width', String(Math.max(1, width)));
    bar.setAttribute('class', ['valid', 'linked', 'match'].includes(r.label) ? 'bar good' : 'bar');
    const value = document.createElementNS(ns, 'text');
    value.setAttribute('x', String(labelWidth + width + 6));
    value.setAttribute('y', String(y + 16));
    value.textContent = String(r.count);
    svg.append(bar, value);
  });
  const width = labelWidth + barRoom + 80;
  const height = rows.length * (barHeight + gap);
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.style.maxWidth = `${width}px`;
}

async function fetchBytes(path) {
  return new Uint8Array(await (await fetch(path)).arrayBuffer());
}

async function problemRows(answer, kind, parameters) {
  if (kind === 'marc' || kind === 'kbart') {
    const report = decode(await fetchBytes(answer.files.report), 'UTF-8');
    const rows = parseRecords(report, '\t', false);
    const header = rows.shift() || [];
    const outcome = header.indexOf('outcome');
    return { columns: header, outcomeAt: outcome, columnAt: header.indexOf(kind === 'kbart' ? 'column' : 'tag'),
             rows: rows.filter((r) => r.length > 1 && (outcome < 0 || r[outcome] !== 'valid')) };
  }
  const command = parameters.get('command');
  if (command === 'title') return titleRows(answer, kind, parameters);
  const answered = decode(await fetchBytes(answer.files.answered), 'UTF-8');
  if (kind === 'lines') {
    const texts = decode(new Uint8Array(await chosen.file.arrayBuffer()), 'UTF-8').split(/\r\n|\r|\n/);
    const answers = answered.split('\n');
    const rows = [];
    answers.forEach((a, i) => {
      const bad = command === 'check' ? a === 'invalid' : command === 'explain' ? a !== 'valid' : a === '';
      if (i < texts.length && (i < answers.length - 1 || a !== '') && bad)
        rows.push([String(i + 1), texts[i], a]);
    });
    return { columns: ['line', 'text', 'answer'], rows, explain: 1 };
  }
  // Records: the new columns are the last of every record, after its own
  // fields however many it has (a short one padded to the header's).
  const encoding = parameters.get('encoding') || chosen.encoding;
  const separator = delimiterCharacter(parameters.get('delimiter') || (kind === 'csv' ? ',' : 'tab'));
  const records = parseRecords(decode(await fetchBytes(answer.files.answered), encoding), separator,
                               kind === 'csv' || kind === 'tsv');
  const header = records.shift() || [];
  const boxes = [...document.querySelectorAll('#columns input:checked')];
  const width = (header.length - chosen.headerLength) / Math.max(1, boxes.length);
  const reasons = parameters.get('reasons') === '1';
  const rows = [];
  records.forEach((record) => {
    if (record.length === 1 && record[0] === '') return; // a blank line, passed through
    const first = record.length - width * boxes.length;
    boxes.forEach((box, j) => {
      const at = first + j * width;
      const answerText = record[at] || '';
      const outcome = command === 'fix' ? record[at + 1] || '' : answerText;
      const bad = command === 'check' ? answerText !== 'valid' : outcome !== 'valid';
      if (!bad) return;
      const row = [String(record.line), box.dataset.name || box.value, record[Number(box.dataset.index)] || '',
                   command === 'fix' ? answerText : '', outcome];
      if (reasons) row.push(record[at + 2] || '');
      rows.push(row);
    });
  });
  const columns = ['line', 'column', 'value', 'answer', 'outcome'];
  if (reasons) columns.push('reason');
  return { columns, rows, outcomeAt: 4, columnAt: 1, explain: reasons ? undefined : 2 };
}

// A title's problem is any answer but a match: candidates to choose from,
// or none. Lines come back as title's TSV rows (text, ISSNs, title, score,
// outcome); records with those columns after their own, for each column.
async function titleRows(answer, kind, parameters) {
  const reasons = parameters.get('reasons') === '1';
  const columns = ['line', 'column', 'text', 'issn', 'title', 'score', 'outcome'];
  if (reasons) columns.push('candidates', 'reason');
  const rows = [];
  if (kind === 'lines') {
    columns.splice(1, 1); // one text a line: no column
    const answered = decode(await fetchBytes(answer.files.answered), 'UTF-8');
    answered.split('\n').forEach((line, i) => {
      const fields = line.split('\t');
      if (fields.length < 5 || fields[4] === 'match') return;
      rows.push([String(i + 1), ...fields.slice(0, 5), ...(reasons ? fields.slice(5, 7) : [])]);
    });
    return { columns, rows, outcomeAt: 5, columnAt: -1 };
  }
  const encoding = parameters.get('encoding') || chosen.encoding;
  const separator = delimiterCharacter(parameters.get('delimiter') || (kind === 'csv' ? ',' : 'tab'));
  const records = parseRecords(decode(await fetchBytes(answer.files.answered), encoding), separator, true);
  records.shift();
  const boxes = [...document.querySelectorAll('#columns input:checked')];
  const width = reasons ? 6 : 4;
  records.forEach((record) => {
    if (record.length === 1 && record[0] === '') return; // a blank line, passed through
    const first = record.length - width * boxes.length;
    boxes.forEach((box, j) => {
      const added = record.slice(first + j * width, first + (j + 1) * width);
      if (added[3] === 'match') return;
      rows.push([String(record.line), box.dataset.name || box.value, record[Number(box.dataset.index)] || '',
                 ...added.map((cell) => cell || '')]);
    });
  });
  return { columns, rows, outcomeAt: 6, columnAt: 1 };
}

function filterChoices(select, values, all) {
  const before = select.value;
  select.textContent = '';
  const any = document.createElement('option');
  any.value = '';
  any.textContent = all;
  select.append(any);
  [...new Set(values)].sort().forEach((v) => {
    const item = document.createElement('option');
    item.value = v;
    item.textContent = v === '' ? '(empty)' : v;
    select.append(item);
  });
  select.value = [...select.options].some((o) => o.value === before) ? before : '';
}

function showFilters() {
  const { rows, outcomeAt, columnAt } = problems;
  $('filter-outcome-row').hidden = outcomeAt === undefined || outcomeAt < 0;
  $('filter-column-row').hidden = columnAt === undefined || columnAt < 0;
  filterChoices($('filter-outcome'), outcomeAt >= 0 ? rows.map((r) => r[outcomeAt]) : [], 'every outcome');
  filterChoices($('filter-column'), columnAt >= 0 ? rows.map((r) => r[columnAt]) : [], 'every column');
}

function filtered() {
  const outcome = $('filter-outcome').value;
  const column = $('filter-column').value;
  return problems.rows.filter((r) =>
    (!outcome || r[problems.outcomeAt] === outcome) && (!column || r[problems.columnAt] === column));
}

function csvOf(columns, rows) {
  const cell = (text) => (/[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
  return [columns, ...rows].map((r) => r.map(cell).join(',')).join('\r\n') + '\r\n';
}

// The reasons of the rows shown, asked of explain.
async function addReasons(shown) {
  if (problems.explain === undefined || !shown.length) return;
  if (problems.columns.at(-1) !== 'reason') problems.columns.push('reason');
  const missing = shown.filter((r) => r.length < problems.columns.length);
  if (!missing.length) return;
  const response = await fetch('/api/explain', {
    method: 'POST', body: JSON.stringify({ texts: missing.map((r) => r[problems.explain]) }) });
  const reasons = (await response.json()).answers || [];
  missing.forEach((r, i) => r.push(reasons[i] ? reasons[i].answer : ''));
}

// Columns whose cells hold one code (an ISSN, an outcome): never broken.
const codeColumns = new Set(['record', 'line', 'column', 'value', 'answer', 'outcome', 'tag',
  'subfield', 'found', 'fix', 'issn', 'row', 'score']);

async function showPage() {
  shownRows = filtered();
  const pages = Math.max(1, Math.ceil(shownRows.length / pageSize));
  page = Math.min(Math.max(page, 0), pages - 1);
  const shown = shownRows.slice(page * pageSize, (page + 1) * pageSize);
  await addReasons(shown);
  const head = $('problems-head');
  head.textContent = '';
  problems.columns.forEach((name) => {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = name;
    head.append(th);
  });
  const body = $('problems-body');
  body.textContent = '';
  shown.forEach((r) => {
    const tr = document.createElement('tr');
    r.forEach((cell, i) => {
      const td = document.createElement('td');
      td.textContent = cell;
      if (codeColumns.has(problems.columns[i])) td.className = 'code';
      tr.append(td);
    });
    body.append(tr);
  });
  const any = problems.rows.length > 0;
  $('problems-box').hidden = !shownRows.length;
  $('problems-tools').hidden = !any;
  $('problems-none').hidden = any;
  $('problems-none').textContent = answerWhole ? 'None.' : 'None found in what was read: the notes above say what was not.';
  $('page').textContent = shownRows.length
    ? `page ${page + 1} of ${pages} (${shownRows.length} problem rows${shownRows.length < problems.rows.length ? ` of ${problems.rows.length}` : ''})` : '';
  $('previous').disabled = page === 0;
  $('next').disabled = page >= pages - 1;
}

// The problem rows the filters leave, as a CSV file to download: a cell
// a row lacks (a reason not asked for yet) empty.
function downloadProblems() {
  const rows = filtered().map((r) => problems.columns.map((_, i) => r[i] || ''));
  const link = $('download-problems');
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([csvOf(problems.columns, rows)], { type: 'text/csv;charset=utf-8' }));
}

async function show(answer, kind, parameters) {
  $('progress-box').hidden = true;
  $('answer').disabled = false;
  $('results').hidden = false;
  $('status').textContent = `Exit status ${answer.status}: ${answer.statusWords}.`;
  $('status').className = answer.status === 0 ? 'good' : answer.status === 1 ? 'warn' : 'bad';
  $('summary').textContent = answer.summary || '(nothing said)';
  const notes = $('notes');
  notes.textContent = '';
  (answer.notes || []).slice(0, -1).forEach((note) => {
    const item = document.createElement('li');
    item.textContent = note;
    notes.append(item);
  });
  $('notes-box').hidden = !notes.childElementCount;
  answerWhole = answer.status < 2;
  showCounts(answer.counts);
  const downloads = $('downloads');
  downloads.textContent = '';
  const base = chosen.file.name.replace(/\.[^.]*$/, '');
  const extension = (chosen.file.name.match(/\.[^.]*$/) || [''])[0];
  const names = { answered: `${base}-answered${extension || '.txt'}`, report: `${base}-report.tsv`,
                  mended: `${base}-mended${extension}` };
  Object.entries(answer.files || {}).forEach(([name, path]) => {
    const link = document.createElement('a');
    link.href = path;
    link.download = names[name] || name;
    link.id = `download-${name}`;
    link.textContent = `Download the ${name === 'answered' ? 'answered file' : name === 'report' ? 'report' : 'mended file'}`;
    downloads.append(link);
  });
  $('download-problems').download = `${base}-problems.csv`;
  problems = await problemRows(answer, kind, parameters);
  showFilters();
  page = 0;
  await showPage();
  downloadProblems();
  document.body.dataset.done = 'yes';
}

function refilter() {
  page = 0;
  showPage().then(downloadProblems);
}

function showTable() {
  const told = $('table-told');
  told.textContent = offered.table
    ? `The register's ISSN-L table ${offered.table.name} (${offered.table.registered} registered ISSNs) answers with the plug-in.`
    : 'No register table: the server was started without --table.';
  if (offered.reading.length) told.textContent += ` Numbers are read with ${offered.reading.join(' ')}.`;
}

fetch('/api/options').then((r) => r.json()).then((o) => {
  offered = o;
  if (!offered.title) $('command-title').remove();
  showTable();
  if (chosen) showSettings();
})
  .catch(() => fail('The server\'s options could not be read.'));
$('file').addEventListener('change', (event) => choose(event.target.files[0]));
$('kind').addEventListener('change', showSettings);
$('command').addEventListener('change', () => {
  showCommand();
  showOptions($('kind').value);
  $('columns').textContent = ''; // the columns guessed again, for ISSNs or titles
  showColumns();
});
$('titles').addEventListener('change', showTitles);
showTitles();
$('mend').addEventListener('change', () => showOptions($('kind').value));
$('answer').addEventListener('click', send);
$('previous').addEventListener('click', () => { --page; showPage(); });
$('next').addEventListener('click', () => { ++page; showPage(); });
$('filter-outcome').addEventListener('change', refilter);
$('filter-column').addEventListener('change', refilter);
const drop = $('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  choose(event.dataTransfer.files[0]);
});
