// Headless chromium for the page's tests: the one named by CHROMIUM, else the first on PATH.
// Its sandbox is turned off only when we run as root, where chromium will not start with it.
import { accessSync, constants } from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

export function launchChromium(extraArgs = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extraArgs];
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: 'new', args });
}
