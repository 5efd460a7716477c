import { describe, expect, it } from 'vitest';
import type { Site } from '$lib/types';
import { groupEntries, hostLine, newSite } from './groups';

const site = (name: string, group = '', host = '') => ({ ...newSite(name, group), id: name, host });
const summary = (entries: ReturnType<typeof groupEntries>) =>
  entries.map((e) => [e.name, e.sites.map((s) => s.name)]);

describe('groupEntries', () => {
  const sites = [site('Alpha', 'Kunden'), site('Beta'), site('Gamma', 'Äpfel', 'ftp.gamma.ch')];

  it('lists groups in German order, then the ungrouped sites', () => {
    expect(summary(groupEntries(sites, ['Zoo'], '', false))).toEqual([
      ['Äpfel', ['Gamma']],
      ['Kunden', ['Alpha']],
      ['Zoo', []],
      ['', ['Beta']],
    ]);
  });

  it('has one unnamed entry without any group, and no unnamed one when all are grouped', () => {
    expect(summary(groupEntries([], [], '', false))).toEqual([['', []]]);
    expect(summary(groupEntries([site('A', 'G')], [], '', false))).toEqual([['G', ['A']]]);
    expect(summary(groupEntries([site('A', 'G')], [], '', true))).toEqual([
      ['G', ['A']],
      ['', []],
    ]);
  });

  it('searches names and hosts and hides groups without a match', () => {
    expect(summary(groupEntries(sites, ['Zoo'], 'GAMMA.ch', false))).toEqual([
      ['Äpfel', ['Gamma']],
    ]);
  });
});

it('hostLine shows the port only when it is neither 0 nor 21', () => {
  const s = { ...site('A', '', 'h'), port: 0 } as Site;
  expect(hostLine(s, 'kein Host')).toBe('h');
  expect(hostLine({ ...s, port: 21 }, '-')).toBe('h');
  expect(hostLine({ ...s, port: 2121 }, '-')).toBe('h:2121');
  expect(hostLine({ ...s, host: '' }, 'kein Host')).toBe('kein Host');
});
