import { afterEach, describe, expect, it } from 'vitest';
import { backendApi, latestOnly } from './api';
import type { Site } from './types';

function recordCalls() {
  const calls: Array<[string, Record<string, unknown>]> = [];
  (globalThis as { window?: unknown }).window = {
    __stagekeeper: {
      invoke: (name: string, args: Record<string, unknown>) => {
        calls.push([name, args]);
        return Promise.resolve(null);
      },
    },
  };
  return calls;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe('backendApi', () => {
  it('sends empty or missing optional values as null and defaults as specified', async () => {
    const calls = recordCalls();
    const site = { id: '' } as Site;
    await backendApi.siteSave(site, '');
    await backendApi.siteTest(site);
    await backendApi.loginSave('s', { id: '' } as never, 'pw');
    await backendApi.masterChange('alt');
    await backendApi.syncCompare('s');
    await backendApi.syncApply('s', ['a'], []);
    await backendApi.appReady();
    await backendApi.download('s', ['a.txt']);
    await backendApi.fileRead('s', 'a.txt');
    await backendApi.fileWrite('s', 'a.txt', 'x', null);
    expect(calls).toEqual([
      ['site_save', { site, password: null }],
      ['site_test', { site, password: null }],
      ['login_save', { siteId: 's', login: { id: '' }, password: 'pw' }],
      ['master_change', { current: 'alt', password: null, email: null }],
      ['sync_compare', { siteId: 's', rel: '' }],
      ['sync_apply', { siteId: 's', uploads: ['a'], downloads: [], deletes: [] }],
      ['app_ready', {}],
      ['download', { siteId: 's', rels: ['a.txt'], serverSize: null }],
      ['file_read', { siteId: 's', rel: 'a.txt', withStamp: true }],
      ['file_write', { siteId: 's', rel: 'a.txt', content: 'x', expect: null }],
    ]);
  });

  it('has a wrapper for every command but lang_list', () => {
    expect(Object.keys(backendApi)).toHaveLength(52);
  });
});

it('latestOnly drops answers that a later request overtook', () => {
  const slot = latestOnly();
  const first = slot.begin();
  const second = slot.begin();
  expect(first()).toBe(false);
  expect(second()).toBe(true);
});
