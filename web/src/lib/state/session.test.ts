import { describe, expect, it } from 'vitest';
import type { Site } from '$lib/types';
import { restoreSession, sessionFrom } from './session';
import { prefsFrom } from './prefs.svelte';

const sites = [{ id: 'a' }, { id: 'b' }] as Site[];

describe('restoreSession', () => {
  it('keeps the stored site, the files of existing sites and the active file', () => {
    const session = sessionFrom({
      currentId: 'b',
      tab: 'editor',
      files: [
        { siteId: 'gone', rel: 'x.txt' },
        { siteId: 'a', rel: 'css/site.css' },
        { siteId: 'b', rel: 'index.html' },
      ],
      active: 'b::index.html',
    });
    expect(restoreSession(session, sites)).toEqual({
      currentId: 'b',
      files: [
        { key: 'a::css/site.css', siteId: 'a', rel: 'css/site.css', name: 'site.css' },
        { key: 'b::index.html', siteId: 'b', rel: 'index.html', name: 'index.html' },
      ],
      active: 'b::index.html',
      tab: 'editor',
    });
  });

  it('falls back to the first site and the files tab when the editor files are gone', () => {
    const session = sessionFrom({
      currentId: 'gone',
      tab: 'editor',
      files: [{ siteId: 'gone', rel: 'x' }],
      active: 'gone::x',
    });
    expect(restoreSession(session, sites)).toEqual({
      currentId: 'a',
      files: [],
      active: '',
      tab: 'files',
    });
  });

  it('restores nothing from an empty list and ignores an unknown tab', () => {
    expect(restoreSession(sessionFrom({ tab: 'sync' }), [])).toEqual({
      currentId: '',
      files: [],
      active: '',
      tab: 'files',
    });
  });

  it('keeps stored keys it does not know beside the defaults', () => {
    const session = sessionFrom({ linked: false, later: 1 });
    expect(session.linked).toBe(false);
    expect(session.later).toBe(1);
    expect(session.trees).toEqual({});
  });
});

describe('prefsFrom', () => {
  it('starts in English unless a language was chosen', () => {
    expect(prefsFrom(undefined).lang).toBe('en');
    expect(prefsFrom({ lang: 'de' }).lang).toBe('en');
    expect(prefsFrom({ lang: 'de', langChosen: true }).lang).toBe('de');
    expect(prefsFrom({ lang: '', langChosen: true }).lang).toBe('en');
  });

  it('always has all ten custom colours', () => {
    const p = prefsFrom({ custom: { bg: '#000000' }, theme: 'custom' });
    expect(p.custom.bg).toBe('#000000');
    expect(p.custom.err).toBe('#e5534b');
  });
});
