import { describe, expect, it } from 'vitest';
import type { Site } from '$lib/types';
import { newSite } from '$lib/sidebar/groups';
import {
  PORT_PROBLEM,
  groupSuggestions,
  portProblem,
  siteForSave,
  sourceLabel,
  startForm,
} from './siteForm';

function site(fields: Partial<Site> = {}): Site {
  return {
    ...newSite('Shop', ''),
    id: 's1',
    localPath: '/srv/shop',
    host: 'ftp.shop.test',
    user: 'u',
    remotePath: '/httpdocs',
    ...fields,
  };
}

describe('startForm', () => {
  it('copies the site deeply and opens a stored connection count of 0 with 4', () => {
    const saved = site({ connections: 0, exclude: ['.psd', 'cache'] });
    const { edited, excludeText } = startForm(saved);
    edited.exclude.push('x');
    expect(saved.exclude).toEqual(['.psd', 'cache']);
    expect(edited.connections).toBe(4);
    expect(excludeText).toBe('.psd, cache');
  });
});

describe('siteForSave', () => {
  it.each([
    ['empty', '', 21],
    ['zero', 0, 21],
    ['not a number', 'abc', 21],
    ['a port', 2121, 2121],
  ])('sends port %s as the number to use', (_what, port, expected) => {
    expect(siteForSave(site({ port: port as number }), '').port).toBe(expected);
  });

  it.each([
    [null, 4],
    ['', 4],
    [0, 4],
    [2.5, 3],
    [2.4, 2],
    [17, 10],
    [-3, 1],
  ])('sends connections %s as %s', (connections, expected) => {
    expect(siteForSave(site({ connections: connections as number }), '').connections).toBe(
      expected,
    );
  });

  it('trims the group and splits exclusions at runs of commas and blanks', () => {
    const sent = siteForSave(site({ group: '  Kunden ' }), ' .psd cache,,  .fla ,');
    expect(sent.group).toBe('Kunden');
    expect(sent.exclude).toEqual(['.psd', 'cache', '.fla']);
  });

  it('leaves the other fields untrimmed and the edited record untouched', () => {
    const edited = site({ name: ' Shop ', port: 0 });
    const sent = siteForSave(edited, '');
    expect(sent.name).toBe(' Shop ');
    expect(edited.port).toBe(0);
  });
});

describe('portProblem', () => {
  it.each([
    ['above the range', 70000, PORT_PROBLEM],
    ['the highest port', 65535, undefined],
    ['negative', -21, PORT_PROBLEM],
    ['a fraction', 21.5, PORT_PROBLEM],
    ['empty, sent as 21', '', undefined],
    ['zero, sent as 21', 0, undefined],
  ])('checks a port %s in the record to send', (_what, port, problem) => {
    expect(portProblem(siteForSave(site({ port: port as number }), '').port)).toBe(problem);
  });
});

describe('groupSuggestions and sourceLabel', () => {
  it('suggests each group once in German order', () => {
    const sites = [
      site({ group: 'Zürich' }),
      site({ group: 'Ämter' }),
      site({ group: '' }),
      site({ group: 'Zürich' }),
      site({ group: 'Bern' }),
    ];
    expect(groupSuggestions(sites)).toEqual(['Ämter', 'Bern', 'Zürich']);
  });

  it('names the known sources and passes other values through', () => {
    expect(sourceLabel('dreamweaver')).toEqual({ text: 'Dreamweaver-Import', translate: true });
    expect(sourceLabel('folder')).toEqual({ text: 'Ordner-Import', translate: true });
    expect(sourceLabel('export')).toEqual({ text: 'Import', translate: true });
    expect(sourceLabel('csv')).toEqual({ text: 'csv', translate: false });
  });
});
