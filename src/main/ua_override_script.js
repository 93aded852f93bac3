
    // Evaluated in the page currently shown, never at page load. Replaces the
    // brand data that pages read from navigator.userAgentData, so that the
    // brands list shows Microsoft Edge and Chromium 143 as the configured user
    // agent does, and no longer "Microsoft Edge WebView2".
    (function () {
      'use strict';
      try {
        if (!navigator.userAgentData) {
          return;
        }

        const brandList = function () {
          return [
            { brand: 'Microsoft Edge', version: '143' },
            { brand: 'Chromium', version: '143' },
            { brand: 'Not A(Brand', version: '24' }
          ];
        };

        const fakeUserAgentData = {
          brands: brandList(),
          mobile: false,
          platform: 'Windows',
          getHighEntropyValues: function (hints) {
            return Promise.resolve({
              brands: brandList(),
              mobile: false,
              platform: 'Windows',
              platformVersion: '15.0.0',
              architecture: 'x86',
              model: '',
              uaFullVersion: '143.0.0.0'
            });
          },
          toJSON: function () {
            return {
              brands: fakeUserAgentData.brands,
              mobile: fakeUserAgentData.mobile,
              platform: fakeUserAgentData.platform
            };
          }
        };

        const replacement = {
          get: function () { return fakeUserAgentData; },
          configurable: true,
          enumerable: true
        };

        // A fresh page inherits userAgentData; an earlier evaluation left an
        // own configurable property that can simply be redefined.
        const descriptor = Object.getOwnPropertyDescriptor(navigator, 'userAgentData');
        if (descriptor && descriptor.configurable) {
          Object.defineProperty(navigator, 'userAgentData', replacement);
          console.log('[UserAgentData Override] Successfully overridden');
        } else {
          try {
            delete navigator.userAgentData;
            Object.defineProperty(navigator, 'userAgentData', replacement);
            console.log('[UserAgentData Override] Successfully overridden (after delete)');
          } catch (error) {
            console.warn('[UserAgentData Override] Cannot override userAgentData (read-only):', error);
            console.warn('[UserAgentData Override] This is expected - userAgentData is read-only by design');
          }
        }

        if (navigator.userAgentData) {
          console.log('[UserAgentData Override] Current userAgentData:', navigator.userAgentData);
          console.log('[UserAgentData Override] Brands:', navigator.userAgentData.brands);
        }
      } catch (error) {
        console.warn('[UserAgentData Override] Failed:', error);
      }
    })();
