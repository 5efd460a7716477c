import { describe, expect, it } from 'vitest';
import { formatSize, formatTime, isBinaryName, siteWebUrl } from './format';
import type { Site } from './types';

describe('formatSize', () => {
  it.each([
    [undefined, ''],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 ** 3, '5120.0 MB'],
  ])('%s bytes read %s', (bytes, text) => expect(formatSize(bytes)).toBe(text));
});

describe('formatTime', () => {
  it('is empty for no time and has day, month, year, hour and minute otherwise', () => {
    expect(formatTime(0, 'de-CH')).toBe('');
    const text = formatTime(Date.UTC(2024, 2, 5, 12, 7) / 1000, 'de-CH');
    expect(text).toMatch(/05\.03\.2024/);
    expect(text).not.toMatch(/:\d\d:\d\d/);
  });

  it('falls back to English for a locale the platform refuses', () => {
    expect(formatTime(86400, 'a b')).toBe(formatTime(86400, 'en'));
  });
});

describe('isBinaryName', () => {
  it.each([
    ['Bild.PNG', true],
    ['archiv.tar', false],
    ['png', false],
    ['a.woff2', true],
  ])('%s: %s', (name, binary) => expect(isBinaryName(name)).toBe(binary));
});

describe('siteWebUrl', () => {
  const site = (webUrl: string, remotePath = '') => ({ webUrl, remotePath }) as Site;
  it.each([
    ['no address', site(''), '', undefined],
    ['https added', site('example.org'), '', 'https://example.org/'],
    ['docroot alone', site('http://example.org', '/public_html'), '', 'http://example.org/'],
    [
      'sub-path after the docroot',
      site('example.org', '/var/www/site'),
      '',
      'https://example.org/site',
    ],
    [
      'sub-path not repeated',
      site('https://example.org/shop', '/httpdocs/shop'),
      'img/a b.png',
      'https://example.org/shop/img/a%20b.png',
    ],
    [
      'query and fragment dropped',
      site('https://example.org/x?y=1#z'),
      'a',
      'https://example.org/x/a',
    ],
    ['unreadable address', site('https://exa mple.org'), '', undefined],
    ['undecodable path', site('https://example.org/%E0%A4%A'), '', undefined],
  ])('%s', (_why, s, rel, expected) => expect(siteWebUrl(s, rel)).toBe(expected));
});
