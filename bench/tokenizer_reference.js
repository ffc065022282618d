// The reference tokenizer's single-thread throughput on the benchmark corpus:
// node tokenizer_reference.js TIKTOKEN_DIR CORPUS  ->  JSON on stdout.
const fs = require('fs');
const [tiktokenDir, corpusPath] = process.argv.slice(2);
const { get_encoding } = require(tiktokenDir);
const text = fs.readFileSync(corpusPath, 'utf8');
const bytes = Buffer.byteLength(text, 'utf8');
const out = { bytes };
for (const name of ['o200k_base', 'cl100k_base']) {
  const t0 = process.hrtime.bigint();
  const enc = get_encoding(name);
  const buildMs = Number(process.hrtime.bigint() - t0) / 1e6;
  enc.encode_ordinary('warm up');
  let best = Infinity, tokens = 0;
  for (let run = 0; run < 3; run++) {
    const start = process.hrtime.bigint();
    tokens = enc.encode_ordinary(text).length;
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  out[name] = { seconds: best, tokens, mb_per_s: bytes / best / 1e6, build_ms: buildMs };
  enc.free();
}
process.stdout.write(JSON.stringify(out));
