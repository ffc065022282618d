// The embedding peer: @llamaindex/node-parser's CodeSplitter over a list of
// files (one path a line), each parsed with node's tree-sitter and the
// grammar of its extension. "probe" prints the files it splits without
// failing and counts the others on stderr; "run" splits every file and
// prints "files=N chunks=M bytes=B".
import { readFileSync } from 'node:fs';
import Parser from 'tree-sitter';
import Python from 'tree-sitter-python';
import Rust from 'tree-sitter-rust';
import C from 'tree-sitter-c';
import { CodeSplitter } from '@llamaindex/node-parser/code';

const [mode, listFile] = process.argv.slice(2);
const grammars = { py: Python, rs: Rust, c: C, h: C };
const splitters = {};
for (const [ext, grammar] of Object.entries(grammars)) {
  const parser = new Parser();
  parser.setLanguage(grammar);
  splitters[ext] = new CodeSplitter({ getParser: () => parser, maxChars: 1500 });
}
const files = readFileSync(listFile, 'utf8').split('\n').filter(Boolean);
let chunks = 0, bytes = 0, failed = 0;
const kept = [];
for (const file of files) {
  const text = readFileSync(file, 'utf8');
  const splitter = splitters[file.slice(file.lastIndexOf('.') + 1)];
  try {
    chunks += splitter.splitText(text).length;
    bytes += Buffer.byteLength(text);
    kept.push(file);
  } catch (e) {
    if (mode === 'run') throw e;
    failed += 1;
  }
}
if (mode === 'probe') {
  process.stdout.write(kept.join('\n') + '\n');
  process.stderr.write(`${failed}\n`);
} else {
  console.log(`files=${kept.length} chunks=${chunks} bytes=${bytes}`);
}
