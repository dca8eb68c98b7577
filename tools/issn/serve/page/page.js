// The page of issn serve: a file chosen or dropped, sent whole to
// /api/run, and what came back drawn: the outcome counts as an SVG chart,
// the problem rows in pages with their reasons, the files to download.
'use strict';

const $ = (id) => document.getElementById(id);
const pageSize = 50;
let chosen = null;
let problems = [];
let problemColumns = [];
let page = 0;

// RFC 4180 records: quoted fields, doubled quotes, separators and line
// breaks inside quotes.
function parseRecords(text, separator, quoting) {
  const records = [];
  let record = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"' && quoting && field === '') {
      quoted = true;
    } else if (c === separator) {
      record.push(field); field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      record.push(field); records.push(record); record = []; field = '';
    } else {
      field += c;
    }
  }
  if (field !== '' || record.length) { record.push(field); records.push(record); }
  return records;
}

function kindOf(name, head) {
  const lower = name.toLowerCase();
  const firstLine = head.replace(/^\uFEFF/, '').split(/\r?\n/)[0];
  if (/\.(mrc|marc|iso|dat)$/.test(lower) || head.startsWith('<?xml') || head.includes('<record'))
    return 'marc';
  if (/\t/.test(firstLine) && /print_identifi|online_identifi/i.test(firstLine)) return 'kbart';
  if (lower.endsWith('.csv')) return 'csv';
  if (lower.endsWith('.tsv') || /\t/.test(firstLine)) return 'tsv';
  return 'lines';
}

function showSettings() {
  const kind = $('kind').value;
  const records = kind === 'csv' || kind === 'tsv';
  $('command-row').hidden = kind === 'marc' || kind === 'kbart';
  $('mend-row').hidden = !(kind === 'marc' || kind === 'kbart');
  $('columns-row').hidden = !records;
  const box = $('columns');
  box.textContent = '';
  if (!records || !chosen) return;
  const header = parseRecords(chosen.head.replace(/^\uFEFF/, ''), kind === 'csv' ? ',' : '\t',
                              kind === 'csv')[0] || [];
  header.forEach((name, i) => {
    const label = document.createElement('label');
    const box2 = document.createElement('input');
    box2.type = 'checkbox';
    box2.value = name;
    box2.checked = /issn/i.test(name) || (i === 0 && !header.some((n) => /issn/i.test(n)));
    label.append(box2, ' ' + name);
    box.append(label);
  });
}

async function choose(file) {
  if (!file) return;
  const head = await file.slice(0, 65536).text();
  chosen = { file, head };
  $('kind').value = kindOf(file.name, head);
  $('settings').hidden = false;
  $('results').hidden = true;
  $('error').hidden = true;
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
  if (kind === 'marc' || kind === 'kbart') {
    parameters.set('command', kind);
    if ($('mend').checked) parameters.set('fix', '1');
    if ($('complete').checked) parameters.set('fix-complete', '1');
    if ($('correct').checked) parameters.set('fix-correct', '1');
  } else {
    parameters.set('command', $('command').value);
    parameters.set('format', kind);
    document.querySelectorAll('#columns input:checked').forEach((c) =>
      parameters.append('column', c.value));
    if (kind !== 'lines' && !parameters.has('column'))
      return fail('Choose the columns that hold ISSNs.');
  }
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
    show(answer, kind, parameters);
  };
  request.send(chosen.file);
}

// "4 lines, 1 valid, 1 cleaned, ..." as [count, word] pairs, the first
// (what was read) left out.
function countsOf(summary) {
  const pairs = [];
  const found = summary.matchAll(/(\d+) ([a-z][a-z-]*(?: [a-z-]+)?)/g);
  for (const match of found) pairs.push([Number(match[1]), match[2]]);
  return pairs.slice(1).filter(([, word]) => !/^(records?|lines?|rows?|subfields|identifiers)/.test(word));
}

function drawChart(counts) {
  const chart = $('chart');
  chart.textContent = '';
  if (!counts.length) return;
  const ns = 'http://www.w3.org/2000/svg';
  const most = Math.max(1, ...counts.map(([n]) => n));
  const barHeight = 22;
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', `0 0 600 ${counts.length * (barHeight + 6)}`);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', counts.map(([n, w]) => `${n} ${w}`).join(', '));
  svg.setAttribute('width', '100%');
  counts.forEach(([n, word], i) => {
    const y = i * (barHeight + 6);
    const label = document.createElementNS(ns, 'text');
    label.setAttribute('x', '0');
    label.setAttribute('y', String(y + 15));
    label.textContent = word;
    const bar = document.createElementNS(ns, 'rect');
    bar.setAttribute('x', '170');
    bar.setAttribute('y', String(y));
    bar.setAttribute('height', String(barHeight));
    bar.setAttribute('width', String(Math.max(1, (360 * n) / most)));
    bar.setAttribute('fill', word === 'valid' || word === 'linked' ? '#2e7d32' : '#0b5cad');
    const value = document.createElementNS(ns, 'text');
    value.setAttribute('x', String(176 + (360 * n) / most));
    value.setAttribute('y', String(y + 15));
    value.textContent = String(n);
    svg.append(label, bar, value);
  });
  chart.append(svg);
}

async function problemRows(answer, kind, parameters) {
  const fetchText = async (path) => (await fetch(path)).text();
  if (kind === 'marc' || kind === 'kbart') {
    const rows = parseRecords(await fetchText(answer.files.report), '\t', false);
    const header = rows.shift() || [];
    const outcome = header.indexOf('outcome');
    return { columns: header,
             rows: rows.filter((r) => r.length > 1 && (outcome < 0 || r[outcome] !== 'valid')) };
  }
  const command = parameters.get('command');
  const answered = await fetchText(answer.files.answered);
  if (kind === 'lines') {
    const texts = (await chosen.file.text()).split(/\r?\n/);
    const answers = answered.split('\n');
    const rows = [];
    answers.forEach((a, i) => {
      const bad = command === 'check' ? a === 'invalid' : command === 'explain' ? a !== 'valid' : a === '';
      if (i < texts.length && (i < answers.length - 1 || a !== '') && bad)
        rows.push([String(i + 1), texts[i], a]);
    });
    return { columns: ['line', 'text', 'answer'], rows, explain: 1 };
  }
  const records = parseRecords(answered.replace(/^\uFEFF/, ''), kind === 'csv' ? ',' : '\t', kind === 'csv');
  const header = records.shift() || [];
  const columns = parameters.getAll('column');
  const rows = [];
  records.forEach((record, i) => {
    columns.forEach((name) => {
      const at = header.indexOf(name);
      const fixAt = header.indexOf(`${name}_${command}`);
      const outcomeAt = header.indexOf(`${name}_outcome`);
      const answerText = record[fixAt] || '';
      const bad = outcomeAt >= 0 ? record[outcomeAt] !== 'valid'
                                 : command === 'check' ? answerText === 'invalid' : answerText !== 'valid';
      if (at >= 0 && bad)
        rows.push([String(i + 2), name, record[at] || '', answerText, outcomeAt >= 0 ? record[outcomeAt] : '']);
    });
  });
  return { columns: ['record', 'column', 'value', 'answer', 'outcome'], rows, explain: 2 };
}

async function showPage() {
  const pages = Math.max(1, Math.ceil(problems.length / pageSize));
  page = Math.min(Math.max(page, 0), pages - 1);
  const shown = problems.slice(page * pageSize, (page + 1) * pageSize);
  // The reasons of the rows shown, asked of explain.
  if (problems.explain !== undefined && shown.length && problemColumns.at(-1) !== 'reason')
    problemColumns.push('reason');
  if (problems.explain !== undefined) {
    const missing = shown.filter((r) => r.length < problemColumns.length);
    if (missing.length) {
      const response = await fetch('/api/explain', {
        method: 'POST', body: JSON.stringify({ texts: missing.map((r) => r[problems.explain]) }) });
      const reasons = (await response.json()).answers || [];
      missing.forEach((r, i) => r.push(reasons[i] ? reasons[i].answer : ''));
    }
  }
  const head = $('problems-head');
  head.textContent = '';
  problemColumns.forEach((name) => {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = name;
    head.append(th);
  });
  const body = $('problems-body');
  body.textContent = '';
  shown.forEach((r) => {
    const tr = document.createElement('tr');
    r.forEach((cell) => { const td = document.createElement('td'); td.textContent = cell; tr.append(td); });
    body.append(tr);
  });
  $('problems').hidden = !problems.length;
  $('problems-none').hidden = problems.length > 0;
  $('page').textContent = problems.length
    ? `page ${page + 1} of ${pages} (${problems.length} problem rows)` : '';
  $('previous').disabled = page === 0;
  $('next').disabled = page >= pages - 1;
}

async function show(answer, kind, parameters) {
  $('progress-box').hidden = true;
  $('answer').disabled = false;
  $('results').hidden = false;
  $('summary').textContent = answer.summary || '(nothing said)';
  const counts = countsOf(answer.summary || '');
  drawChart(counts);
  const list = $('counts');
  list.textContent = '';
  counts.forEach(([n, word]) => {
    const item = document.createElement('li');
    item.dataset.outcome = word;
    item.dataset.count = String(n);
    item.textContent = `${n} ${word}`;
    list.append(item);
  });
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
  const found = await problemRows(answer, kind, parameters);
  problems = found.rows;
  problems.explain = found.explain;
  problemColumns = found.columns.slice();
  page = 0;
  await showPage();
  document.body.dataset.done = 'yes';
}

$('file').addEventListener('change', (event) => choose(event.target.files[0]));
$('kind').addEventListener('change', showSettings);
$('answer').addEventListener('click', send);
$('previous').addEventListener('click', () => { --page; showPage(); });
$('next').addEventListener('click', () => { ++page; showPage(); });
const drop = $('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  choose(event.dataTransfer.files[0]);
});
