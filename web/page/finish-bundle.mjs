// Finishes the page's bundle after the link: writes sw.js (web/page/sw.js with the bundle's hash
// and file list) and a gzip and a brotli copy of every file beside it, for servers that send
// precompressed files (scripts/web, or a static host as docs/web.md says).
//   node web/page/finish-bundle.mjs BUNDLE_DIR
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const dir = process.argv[2];
if (!dir) {
  console.error('usage: finish-bundle.mjs BUNDLE_DIR');
  process.exit(2);
}
const main = ['index.html', 'loader.js', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest'];
const icons = readdirSync(dir).filter((f) => /^icon-[a-z0-9-]+\.png$/.test(f)).sort();
const files = [...main, ...icons];
for (const f of files)
  if (!existsSync(path.join(dir, f))) {
    console.error(`finish-bundle: ${f} is missing in ${dir}`);
    process.exit(1);
  }
// The version is the hash of every file's name and bytes: any change gives a new cache.
const hash = createHash('sha256');
for (const f of files) hash.update(f + '\0').update(readFileSync(path.join(dir, f))).update('\0');
const version = hash.digest('hex').slice(0, 16);
const sw = readFileSync(path.join(here, 'sw.js'), 'utf8')
  .replace('@VERSION@', version).replace('@FILES@', JSON.stringify(files));
const swPath = path.join(dir, 'sw.js');
if (!existsSync(swPath) || readFileSync(swPath, 'utf8') !== sw) writeFileSync(swPath, sw);

// Compressed once per change of a file (brotli at its best setting takes a few seconds).
const newer = (a, b) => !existsSync(b) || statSync(a).mtimeMs > statSync(b).mtimeMs;
for (const f of [...files, 'sw.js']) {
  const src = path.join(dir, f);
  if (f.endsWith('.png')) continue;  // already compressed
  const body = readFileSync(src);
  if (newer(src, src + '.gz')) writeFileSync(src + '.gz', gzipSync(body, { level: 9 }));
  if (newer(src, src + '.br'))
    writeFileSync(src + '.br', brotliCompressSync(body, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length } }));
}
console.log(`web: bundle ${version} (${files.length} files and sw.js, with .gz and .br copies)`);
