// Shared formats and path rules: sizes, times, binary names, web addresses.
import type { Site } from './types';

/** "1023 B", "1.0 KB", "5120.0 MB"; the empty text for a missing size. */
export function formatSize(bytes: number | null | undefined): string {
  if (bytes == null || Number.isNaN(bytes)) return '';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

/** How every list shows a moment: day, month, year, hour and minute. */
export const DATE_TIME_OPTIONS: Intl.DateTimeFormatOptions = {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
};

/** The moment in local time, day, month, year, hour and minute; the empty text for 0. */
export function formatTime(seconds: number | null | undefined, locale: string): string {
  if (!seconds) return '';
  try {
    return new Date(seconds * 1000).toLocaleString(locale, DATE_TIME_OPTIONS);
  } catch {
    return new Date(seconds * 1000).toLocaleString('en', DATE_TIME_OPTIONS);
  }
}

const BINARY = new Set(
  (
    'png jpg jpeg gif webp avif ico bmp tif tiff psd ai pdf zip rar 7z gz mp4 webm mov mp3 ' +
    'wav ogg woff woff2 ttf otf eot fla swf exe dll'
  ).split(' '),
);

/** A file that the editor does not open. */
export function isBinaryName(name: string): boolean {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && BINARY.has(name.slice(dot + 1).toLowerCase());
}

const DOCROOTS = new Set(['httpdocs', 'httpsdocs', 'public_html', 'htdocs', 'www', 'web', 'html']);

function components(path: string): string[] {
  return path.split(/[/\\]/).filter((c) => c !== '');
}

function isDocroot(name: string): boolean {
  return DOCROOTS.has(name.toLowerCase());
}

/** The web address of an item of a site, or none. */
export function siteWebUrl(site: Site | undefined | null, rel = ''): string | undefined {
  const raw = (site?.webUrl ?? '').trim();
  if (raw === '') return undefined;
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(raw) ? raw : `https://${raw}`;
  let url: URL;
  let path: string;
  try {
    url = new URL(withScheme);
    path = decodeURIComponent(url.pathname);
  } catch {
    return undefined;
  }
  if (url.origin === 'null') return undefined;
  const parts = components(path);
  if (parts.length > 0 && isDocroot(parts[0])) parts.shift();
  const remote = components(site?.remotePath ?? '');
  const root = remote.findIndex(isDocroot);
  const sub = root >= 0 ? remote.slice(root + 1) : [];
  const endsWithSub =
    sub.length <= parts.length && sub.every((c, i) => parts[parts.length - sub.length + i] === c);
  if (!endsWithSub) parts.push(...sub);
  parts.push(...components(rel));
  return `${url.origin}/${parts.map(encodeURIComponent).join('/')}`;
}
