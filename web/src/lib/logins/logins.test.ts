import { describe, expect, it } from 'vitest';
import type { Site } from '$lib/types';
import { addressToOpen, ftpHostText, newLogin, replaceSite } from './logins';

describe('ftpHostText', () => {
  it.each([
    [21, 'ftp.a.test'],
    [0, 'ftp.a.test'],
    [2121, 'ftp.a.test:2121'],
  ])('port %d shows %s', (port, text) => {
    expect(ftpHostText({ host: 'ftp.a.test', port })).toBe(text);
  });
});

describe('addressToOpen', () => {
  it.each([
    ['HTTP://cms.test/admin', 'HTTP://cms.test/admin'],
    ['https://cms.test', 'https://cms.test'],
    ['cms.test/contao', 'https://cms.test/contao'],
    ['ftp://x.test', 'https://ftp://x.test'],
  ])('%s opens %s', (url, opened) => {
    expect(addressToOpen(url)).toBe(opened);
  });
});

describe('logins records', () => {
  it('a new login starts with the site address and nothing else', () => {
    expect(newLogin({ webUrl: 'https://a.test' })).toEqual({
      id: '',
      label: '',
      url: 'https://a.test',
      user: '',
      note: '',
      hasPassword: false,
    });
  });

  it('the answer of the back end replaces only its own site', () => {
    const a = { id: 'a', name: 'A' } as Site;
    const b = { id: 'b', name: 'B' } as Site;
    const b2 = { id: 'b', name: 'B2' } as Site;
    expect(replaceSite([a, b], b2)).toEqual([a, b2]);
  });
});
